/*
 * Reads, writes and checks the web side's credentials file. ReadWebCredentials strips a byte-order
 * mark and feeds each line to TakeLine, and the first line it refuses becomes the reported
 * problem. WriteWebCredentials renders the text with Text, which throws before any file is touched
 * when something would not read back. It then writes a locked temporary file with the list file's
 * owner, group and permissions, syncs it and renames it over the old one. CheckSignIn and
 * FindFeedMember only consult a WebCredentials that has already been read.
 */
#include "server/http/web_credentials.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <vector>

#include "schedule/file_error.h"
#include "schedule/file_names.h"
#include "schedule/file_system.h"
#include "trust/passphrase.h"

namespace velta::http {
namespace {

constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";
constexpr char kHeader[] =
    "# velta のウェブ画面の合言葉・パスワード（ハッシュのみ）・フィードの世代。"
    "veltactl web-passphrase / web-password / feed-key で変更します。\n";

// Splits on every tab and returns at least one field: "a\t" gives {"a", ""}, and a line without a
// tab gives itself.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// A member name or hash as a field: not empty, and nothing that would end
// the field or the line.
bool IsField(std::string_view text) {
  // The explicit length 4 keeps the NUL inside the searched set.
  return !text.empty() && text.find_first_of(std::string_view("\t\r\n\0", 4)) ==
                              std::string_view::npos;
}

// An Argon2 hash in libsodium's text form; the secret itself, pasted in by
// hand, is none.
bool IsHash(std::string_view text) {
  // crypto_pwhash_STRBYTES counts the terminating NUL, so a hash that fits the buffer is shorter
  // than it.
  return IsField(text) && text.size() < crypto_pwhash_STRBYTES &&
         (text.starts_with("$argon2id$") || text.starts_with("$argon2i$"));
}

std::optional<std::uint32_t> Generation(std::string_view text) {
  std::uint32_t value = 0;
  // Only digits are allowed, so "+1", "-1" and "" are refused before parsing.
  if (text.empty() ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports out of range for 4294967296, so values above 4294967295 are refused.
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// Reads one line into `credentials`; false when it is no line of the file.
bool TakeLine(std::string_view line, WebCredentials& credentials) {
  // Empty and "#" lines are accepted but change nothing.
  if (line.empty() || line.front() == '#') return true;
  const std::vector<std::string_view> fields = Fields(line);
  const std::string_view kind = fields[0];
  if (kind == "passphrase") {
    // A second passphrase line is refused rather than overwriting the first.
    if (fields.size() != 2 || !IsHash(fields[1]) ||
        !credentials.passphrase_hash.empty()) {
      return false;
    }
    credentials.passphrase_hash = fields[1];
    return true;
  }
  // Every other kind needs exactly a kind, a member and a value, so an unknown kind with three
  // fields still reaches the final false.
  if (fields.size() != 3 || !IsField(fields[1])) return false;
  const std::string member(fields[1]);
  if (kind == "password") {
    // emplace fails on a member seen before, so a duplicate password line breaks the file.
    return IsHash(fields[2]) &&
           credentials.passwords.emplace(member, fields[2]).second;
  }
  if (kind == "feed") {
    const std::optional<std::uint32_t> generation = Generation(fields[2]);
    return generation &&
           credentials.feed_generations.emplace(member, *generation).second;
  }
  return false;
}

std::string Problem(std::string_view what) {
  return std::string(kWebCredentialsFileName) + std::string(what);
}

// The thrown text names the file, what cannot be written and, when given, the member.
void Require(bool valid, std::string_view what, std::string_view member) {
  if (!valid) {
    std::string text = Problem(" に書けない") + std::string(what) + "です";
    if (!member.empty()) text += ": " + std::string(member);
    throw std::invalid_argument(text);
  }
}

std::string Text(const WebCredentials& credentials) {
  // The map iteration gives lines sorted by member bytes, with the passphrase first.
  std::string text = kHeader;
  if (!credentials.passphrase_hash.empty()) {
    Require(IsHash(credentials.passphrase_hash), "合言葉のハッシュ", "");
    text += "passphrase\t" + credentials.passphrase_hash + "\n";
  }
  for (const auto& [member, hash] : credentials.passwords) {
    Require(IsField(member), "名前", member);
    Require(IsHash(hash), "パスワードのハッシュ", member);
    text += "password\t" + member + "\t" + hash + "\n";
  }
  for (const auto& [member, generation] : credentials.feed_generations) {
    Require(IsField(member), "名前", member);
    text += "feed\t" + member + "\t" + std::to_string(generation) + "\n";
  }
  return text;
}

// Closes a descriptor on scope exit.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Setting fd_ to -1 keeps the destructor from closing the descriptor a second time.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Gives the new file the owner and group of "velta.lst" as far as this
// process may, and returns the permissions it is to have: the owner's
// read and write, and the group's read when "velta.lst" has it and the
// file really has that group (else the group would be another one).
mode_t TakeOwnership(int fd, const std::filesystem::path& folder) {
  struct stat list;
  // Without a readable velta.lst only the owner gets access.
  if (::stat((folder / kListFileName).c_str(), &list) != 0) return 0600;
  // The first call tries owner and group. When that is refused, the second changes only the group,
  // since -1 leaves the owner as it is.
  if (::fchown(fd, list.st_uid, list.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), list.st_gid) != 0) {
    // Not allowed to: the file stays with this process's owner and group.
  }
  struct stat made;
  // The group bit is copied only when the group really changed, checked on the open file.
  if (::fstat(fd, &made) != 0 || made.st_gid != list.st_gid) return 0600;
  // Only the group's read bit is taken: a list at 0664 gives 0640.
  return (list.st_mode & 0040) | 0600;
}

}  // namespace

std::filesystem::path WebCredentialsPath(const std::filesystem::path& folder) {
  return folder / kWebCredentialsFileName;
}

WebCredentialsReading ReadWebCredentials(const std::filesystem::path& folder) {
  WebCredentialsReading reading;
  std::string content;
  try {
    content = FileSystem::Default().ReadFile(WebCredentialsPath(folder));
  } catch (const FileError& error) {
    // A missing file at open counts as empty credentials; any other failure is a problem with its
    // reason.
    if (error.operation() == FileOperation::kOpen &&
        error.error_number() == ENOENT) {
      reading.credentials.emplace();
    } else {
      reading.problem = Problem(" を読めません（") +
                        FileErrorReason(error.error_number()) + "）";
    }
    return reading;
  }
  std::string_view text = content;
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  WebCredentials credentials;
  // Line numbers count comment and blank lines too, so the reported number matches the file.
  for (std::size_t number = 1; !text.empty(); ++number) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack a newline, and then the rest of the text is taken whole.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // CRLF files read the same as LF files.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!TakeLine(line, credentials)) {
      reading.problem =
          Problem(" が壊れています（") + std::to_string(number) + " 行目）";
      return reading;
    }
  }
  reading.credentials = std::move(credentials);
  return reading;
}

void WriteWebCredentials(const std::filesystem::path& folder,
                         const WebCredentials& credentials) {
  // Rendering first means a refused name or hash throws before a temporary file exists.
  const std::string content = Text(credentials);
  const std::filesystem::path path = WebCredentialsPath(folder);
  // The same steps as FileSystem::WriteTemporary and Rename, but the
  // permissions are set before a byte is written, not copied from the
  // old file.
  std::string name =
      (folder / (std::string(".") + kWebCredentialsFileName + ".XXXXXX"))
          .string();
  // mkostemp fills in the XXXXXX in place, which is why name is a mutable string.
  Descriptor fd(::mkostemp(name.data(), O_CLOEXEC));
  if (fd.get() < 0) throw FileError(path, FileOperation::kWrite, errno);
  ::flock(fd.get(), LOCK_EX);  // a write in progress, not a leftover
  int error = 0;
  // The mode is set while the file is still empty, so the secret hashes are never readable under
  // wider permissions.
  if (::fchmod(fd.get(), TakeOwnership(fd.get(), folder)) != 0) error = errno;
  // Partial writes continue from the written offset, and EINTR retries the same write.
  for (std::size_t written = 0; error == 0 && written < content.size();) {
    const ssize_t n =
        ::write(fd.get(), content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      break;
    }
    written += static_cast<std::size_t>(n);
  }
  // The data is synced before the rename, so the new name never points at unsynced content.
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  if (error == 0 && ::rename(name.c_str(), path.c_str()) != 0) error = errno;
  // A close error counts only when no earlier step failed, so the first error is the one reported.
  if (fd.Close() != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(name.c_str());
    throw FileError(path, FileOperation::kWrite, error);
  }
  Descriptor directory(
      ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Syncing the folder makes the rename itself durable; a failure here is not reported.
  if (directory.get() >= 0) ::fsync(directory.get());
}

bool CheckSignIn(const WebCredentials& credentials, std::string_view member,
                 std::string_view secret) {
  // An empty secret is refused before any hash is computed.
  if (credentials.passphrase_hash.empty() || secret.empty()) return false;
  const auto own = credentials.passwords.find(std::string(member));
  // The member's own password is tried first; the office passphrase is still tried when that
  // fails.
  if (own != credentials.passwords.end() &&
      VerifyPassphrase(own->second, secret)) {
    return true;
  }
  return VerifyPassphrase(credentials.passphrase_hash, secret);
}

std::optional<std::string> FindFeedMember(const WebCredentials& credentials,
                                          const FolderKey& folder_key,
                                          std::string_view key) {
  // A key of the wrong length is refused without deriving any feed key.
  if (key.size() != kFeedKeyHexDigits) return std::nullopt;
  std::optional<std::string> found;
  // The loop does not stop at a match, so the time spent does not depend on which member matches.
  for (const auto& [member, generation] : credentials.feed_generations) {
    if (SameFeedKey(FeedKey(folder_key, member, generation), key)) {
      found = member;
    }
  }
  return found;
}

}  // namespace velta::http
