#ifndef VELTA_SERVER_HTTP_WEB_PUBLISHER_H_
#define VELTA_SERVER_HTTP_WEB_PUBLISHER_H_

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "schedule/line_list.h"
#include "server/http/http_side.h"

namespace velta::http {

// Feeds the HTTP side from the shared folder, on the program's event loop:
// at the start the folder's "velta.lst", then every published list, each
// time with the member names of "user.dat" as it is then.
class WebPublisher {
 public:
  WebPublisher(std::filesystem::path folder, HttpOptions options);

  // Opens the HTTP listener; false with the reason in `error`.
  bool Start(std::string& error);
  void Stop() { side_.Stop(); }

  // A list was published (sorted, CP932 lines as in "velta.lst").
  void Published(std::shared_ptr<const LineList> lines);
  // The journal's newest changes, newest first; shown from the next
  // snapshot on (the server tells them before it publishes the list).
  void HistoryChanged(std::shared_ptr<const std::vector<ChangeRecord>> records) {
    recent_ = std::move(records);
  }

  uint16_t Port() const { return side_.Port(); }
  HttpSide& Side() { return side_; }

  // A file of the folder could not be read; the HTTP side goes on with
  // what it has.
  std::function<void(const std::string& message)> OnFileError;

 private:
  std::shared_ptr<const WebSnapshot> Snapshot(const LineList& lines);

  std::filesystem::path folder_;
  HttpSide side_;
  uint64_t count_ = 0;
  std::shared_ptr<const std::vector<ChangeRecord>> recent_;
};

// The line the programs print when the HTTP side is open, naming the
// address to open in a browser: "予定表を公開しました: http://HOST:PORT/",
// or https:// when served over TLS.
std::string WebAddressText(const std::string& bind, uint16_t port,
                           bool tls = false);

// Reads the certificate and private key files for HTTPS (PEM) into
// `certificate` and `key` (for HttpOptions). False with a Japanese reason
// in `error` when one cannot be read or holds no PEM text; whether the two
// make a pair, the TLS library tells when the listener starts.
bool ReadTlsFiles(const std::filesystem::path& certificate_file,
                  const std::filesystem::path& key_file,
                  std::string& certificate, std::string& key,
                  std::string& error);

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_WEB_PUBLISHER_H_
