#include "server/http/web_publisher.h"

#include <unistd.h>

#include <chrono>

#include "schedule/file_error.h"
#include "schedule/file_names.h"

namespace velta::http {

WebPublisher::WebPublisher(std::filesystem::path folder, HttpOptions options)
    : folder_(std::move(folder)), side_(std::move(options)) {}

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

std::shared_ptr<const WebSnapshot> WebPublisher::Snapshot(
    const LineList& lines) {
  LineList names;
  try {
    names = LoadLines(folder_ / kUserFileName);
  } catch (const FileError& e) {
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
  if (recent_) {
    // Made here and read-only from now on.
    std::const_pointer_cast<WebSnapshot>(snapshot)->recent = recent_;
  }
  return snapshot;
}

std::string WebAddressText(const std::string& bind, uint16_t port) {
  std::string host = bind;
  if (host.empty() || host == "0.0.0.0" || host == "::") {
    char name[256] = {};
    host = ::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0'
               ? name
               : "localhost";
  } else if (host.find(':') != std::string::npos) {
    host = "[" + host + "]";
  }
  return "予定表を公開しました: http://" + host + ":" + std::to_string(port) +
         "/";
}

}  // namespace velta::http
