/*
 * Reads and creates the folder's key file, a line of hexadecimal digits that decodes to a
 * fixed-size key. ReadFolderKey never throws: every failure becomes a text in KeyReading.problem.
 * CreateFolderKey writes fresh random bytes to a temporary file in the same folder, sets its owner
 * and permissions from velta.lst, syncs it and renames it over the key file, throwing FileError if
 * any step fails. ReadOrCreateFolderKey calls CreateFolderKey only when nothing at all exists at
 * the key path. Each entry point calls EnsureSodium before using libsodium.
 */
#include "trust/folder_key.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "schedule/file_error.h"
#include "schedule/file_names.h"
#include "trust/sodium_init.h"

namespace velta {
namespace {

// Two hexadecimal digits per key byte, so 32 bytes give 64 digits.
constexpr std::size_t kHexDigits = kFolderKeyBytes * 2;
// A key file is one short line; anything much longer is not one.
constexpr off_t kMaxKeyFileBytes = 256;

// Prefixes the key file name, e.g. "velta.key が壊れています".
std::string Problem(std::string_view what) {
  return std::string(kKeyFileName) + " " + std::string(what);
}

}  // namespace

std::filesystem::path KeyPath(const std::filesystem::path& folder) {
  return folder / kKeyFileName;
}

KeyReading ReadFolderKey(const std::filesystem::path& folder) {
  EnsureSodium();
  KeyReading reading;
  const std::filesystem::path path = KeyPath(folder);
  // O_NONBLOCK keeps an open of a FIFO or similar from waiting; such files are then refused below
  // as not regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Only ENOENT counts as "missing"; every other open error reports its reason as unreadable.
    reading.problem =
        errno == ENOENT
            ? Problem("がありません")
            : Problem("を読めません: ") + FileErrorReason(errno);
    return reading;
  }
  // One byte larger than the limit, so an oversized file fills it and can never trim down to 64
  // digits. For example, a 100000-byte file is read as 257 bytes and refused.
  char buffer[kMaxKeyFileBytes + 1];
  std::size_t size = 0;
  struct stat info;
  // A directory or other non-regular file skips the read loop with size 0 and ends as "broken",
  // not "unreadable".
  bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  while (regular && size < sizeof buffer) {
    const ssize_t n = ::read(fd, buffer + size, sizeof buffer - size);
    // A read interrupted by a signal is retried rather than reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      reading.problem = Problem("を読めません: ") + FileErrorReason(error);
      return reading;
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  std::string_view text(buffer, size);
  // Only trailing CR, LF and spaces are trimmed, so both the CRLF written by CreateFolderKey and a
  // bare LF are accepted. A second line stays in the text and fails the length check.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' ||
                           text.back() == ' ')) {
    text.remove_suffix(1);
  }
  FolderKey key;
  std::size_t decoded = 0;
  const char* end = nullptr;
  // Exactly 64 characters are required, and all of them must decode to 32 bytes. No characters are
  // ignored, so the first non-hex character stops decoding and leaves `end` short of the text's
  // end.
  if (!regular || text.size() != kHexDigits ||
      sodium_hex2bin(key.bytes.data(), key.bytes.size(), text.data(),
                     text.size(), nullptr, &decoded, &end) != 0 ||
      decoded != kFolderKeyBytes || end != text.data() + text.size()) {
    reading.problem = Problem("が壊れています");
    return reading;
  }
  reading.key = key;
  return reading;
}

FolderKey CreateFolderKey(const std::filesystem::path& folder) {
  EnsureSodium();
  FolderKey key;
  randombytes_buf(key.bytes.data(), key.bytes.size());
  char hex[kHexDigits + 1];
  sodium_bin2hex(hex, sizeof hex, key.bytes.data(), key.bytes.size());
  std::string content(hex, kHexDigits);
  // Written with CRLF; ReadFolderKey trims either line end.
  content += "\r\n";

  const std::filesystem::path path = KeyPath(folder);
  // The temporary file sits in the same folder so that the rename stays within one filesystem and
  // replaces the key file atomically; mkostemp replaces the X's in place.
  std::string name = (folder / ".velta.key.XXXXXX").string();
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) throw FileError(path, FileOperation::kWrite, errno);
  ::flock(fd, LOCK_EX);  // a write in progress, not a leftover
  // The folder's members are those who may read "velta.lst": its group
  // gets what it has there, others get nothing.
  mode_t mode = 0660;
  struct stat list;
  if (::stat((folder / kListFileName).c_str(), &list) == 0) {
    // Keeps only velta.lst's group read/write bits and adds owner read/write. For example,
    // velta.lst at 0644 gives 0040|0600 = 0640. Without velta.lst the key gets 0660.
    mode = (list.st_mode & 0060) | 0600;
    if (::fchown(fd, static_cast<uid_t>(-1), list.st_gid) != 0) {
      // Not a member of that group: the key stays with the owner's group.
    }
  }
  // `error` keeps the first failure. Later steps are skipped once it is set, but close still runs.
  int error = 0;
  if (::fchmod(fd, mode) != 0) error = errno;
  for (std::size_t written = 0; error == 0 && written < content.size();) {
    const ssize_t n =
        ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // Syncing before the rename keeps the renamed file from appearing without its contents after a
  // crash.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(name.c_str(), path.c_str()) != 0) error = errno;
  // The key's text is wiped on both paths before any throw.
  sodium_memzero(hex, sizeof hex);
  sodium_memzero(content.data(), content.size());
  // On failure the temporary file is removed and any previous key file is left as it was.
  if (error != 0) {
    ::unlink(name.c_str());
    throw FileError(path, FileOperation::kWrite, error);
  }
  // Syncing the folder makes the rename itself durable; failures here are ignored because the key
  // is already in place.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return key;
}

KeyReading ReadOrCreateFolderKey(const std::filesystem::path& folder) {
  KeyReading reading = ReadFolderKey(folder);
  if (reading.key) return reading;
  struct stat info;
  // lstat rather than stat, so even a dangling symlink counts as existing. A new key is made only
  // when lstat reports ENOENT; any other result returns the read's problem unchanged.
  if (::lstat(KeyPath(folder).c_str(), &info) == 0 || errno != ENOENT) {
    return reading;
  }
  reading.key = CreateFolderKey(folder);
  // Drops the "がありません" text left by the failed read.
  reading.problem.clear();
  return reading;
}

}  // namespace velta
