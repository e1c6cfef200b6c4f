/*
 * Turns the folder's list and member files into web snapshots for the HTTP side, and reads the PEM
 * files it needs for HTTPS. Start builds the first snapshot from the stored list, and Published
 * builds each later one from a list in memory. Both go through Snapshot, which rereads the member
 * file each time and attaches the latest change records. WebAddressText and ReadTlsFiles stand
 * apart as helpers for the start-up message and the TLS options.
 */
#include "server/http/web_publisher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "schedule/file_error.h"
#include "schedule/file_names.h"

namespace velta::http {

WebPublisher::WebPublisher(std::filesystem::path folder, HttpOptions options)
    : folder_(std::move(folder)), side_(std::move(options)) {}

// A list that cannot be read does not stop the start; the listener opens with an empty snapshot.
bool WebPublisher::Start(std::string& error) {
  LineList lines;
  try {
    lines = LoadLines(folder_ / kListFileName);
  } catch (const FileError&) {
    // No list yet: the pages start empty and fill at the first publish.
  }
  return side_.Start(Snapshot(lines), error);
}

void WebPublisher::Published(std::shared_ptr<const LineList> lines) {
  if (lines) side_.Publish(Snapshot(*lines));
}

// Runs for every snapshot, so a change to user.dat shows at the next publish without a restart.
std::shared_ptr<const WebSnapshot> WebPublisher::Snapshot(
    const LineList& lines) {
  LineList names;
  try {
    names = LoadLines(folder_ / kUserFileName);
  } catch (const FileError& e) {
    // Only a file that exists but fails to read is reported; a missing user.dat just leaves the
    // directory empty.
    if (OnFileError && std::filesystem::exists(folder_ / kUserFileName)) {
      OnFileError(e.what());
    }
  }
  const auto now = std::chrono::system_clock::now();
  // Unique across restarts, so an ETag of an earlier run never matches.
  const std::string id =
      std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(
                         now.time_since_epoch())
                         .count()) +
      "." + std::to_string(++count_);
  std::shared_ptr<const WebSnapshot> snapshot = BuildSnapshot(
      lines, names, std::chrono::system_clock::to_time_t(now), id);
  // The change records stay set once given, and are attached to every snapshot built after
  // HistoryChanged.
  if (recent_) {
    // Made here and read-only from now on.
    std::const_pointer_cast<WebSnapshot>(snapshot)->recent = recent_;
  }
  return snapshot;
}

std::string WebAddressText(const std::string& bind, uint16_t port, bool tls) {
  std::string host = bind;
  // A wildcard bind is no address to open, so the machine's host name is shown instead, or
  // localhost if none can be had.
  if (host.empty() || host == "0.0.0.0" || host == "::") {
    // The buffer is zeroed and passed one byte short, so the name ends with a NUL even when it is
    // cut off.
    char name[256] = {};
    host = ::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0'
               ? name
               : "localhost";
  } else if (host.find(':') != std::string::npos) {
    // An IPv6 literal needs brackets before the :port.
    host = "[" + host + "]";
  }
  return std::string("予定表を公開しました: ") +
         (tls ? "https://" : "http://") + host + ":" + std::to_string(port) +
         "/";
}

namespace {

// The text of a PEM file: false with the reason in `error`.
bool ReadPem(const std::filesystem::path& path, const std::string& what,
             std::string& text, std::string& error) {
  // A certificate chain is a few kilobytes; this is plenty.
  constexpr std::size_t kMostBytes = 1024 * 1024;
  // Non-blocking: a pipe named by mistake must not stop the start.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // A failed open is reported at once with errno's reason.
  if (fd < 0) {
    error = what + "のファイル " + path.string() + " を読めません（" +
            FileErrorReason(errno) + "）";
    return false;
  }
  std::string bytes;
  char buffer[16384];
  int failure = 0;
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    failure = errno;
  } else if (!S_ISREG(info.st_mode)) {
    // Directories, pipes and devices are refused before any read.
    failure = kNotRegularFile;
  }
  // Stops at end of file, on an error, or once more than a megabyte has been read; the size check
  // below then rejects the oversized file.
  while (failure == 0 && bytes.size() <= kMostBytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // An interrupted read is retried.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = errno;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (failure != 0) {
    error = what + "のファイル " + path.string() + " を読めません（" +
            FileErrorReason(failure) + "）";
    return false;
  }
  if (bytes.size() > kMostBytes) {
    error = what + "のファイル " + path.string() + " が大きすぎます";
    return false;
  }
  // Requires a PEM header and no NUL byte; whether the text parses is left to the TLS library.
  if (bytes.find("-----BEGIN ") == std::string::npos ||
      bytes.find('\0') != std::string::npos) {
    error = what + "のファイル " + path.string() +
            " は PEM 形式ではありません（-----BEGIN で始まる部分がありません）";
    return false;
  }
  // text is written only on success.
  text = std::move(bytes);
  return true;
}

}  // namespace

bool ReadTlsFiles(const std::filesystem::path& certificate_file,
                  const std::filesystem::path& key_file,
                  std::string& certificate, std::string& key,
                  std::string& error) {
  // The key is read only if the certificate was; error names the first file that failed.
  return ReadPem(certificate_file, "HTTPS の証明書", certificate, error) &&
         ReadPem(key_file, "HTTPS の秘密鍵", key, error);
}

}  // namespace velta::http
