#ifndef VELTA_SERVER_HEADLESS_RUNNER_H_
#define VELTA_SERVER_HEADLESS_RUNNER_H_

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace velta {

struct HeadlessOptions {
  std::string port;                    // empty: "701"
  std::string prefix;                  // caption prefix
  std::filesystem::path folder = ".";  // the shared folder
  std::filesystem::path journal;       // empty: in the shared folder
  int journal_days = 365;
  int keep_past_months = -1;
  int http_port = -1;                  // -1: no HTTP side
  std::string http_bind;               // empty: all addresses
  bool http_private = false;           // reading needs sign-in too
  std::string http_tls_certificate;    // PEM texts: HTTPS when both given
  std::string http_tls_key;            // (the key of the certificate)
  int http_per_address = 64;           // connections per client address
  int http_request_seconds = 10;       // time for a request to arrive
};

// Runs the server without a window and without a display, on the poll loop,
// until SIGINT or SIGTERM: each status text is written to `out` as a line,
// failures of files and clients to `err`. A signal closes every client
// connection and gives 0; a listener that cannot be opened, or fails, gives
// 1 after "サーバーエラーです" and the reason on `err`.
//
// Tells a service manager (sd_notify) when the listener is open. Blocks
// SIGINT and SIGTERM while it runs; installs no signal handlers.
int RunHeadless(const HeadlessOptions& options, std::ostream& out,
                std::ostream& err);

// The line, after the listening status, that tells an administrator which
// addresses clients should use: the machine's non-loopback addresses.
std::string ClientAddressesText(const std::vector<std::string>& addresses);

}  // namespace velta

#endif  // VELTA_SERVER_HEADLESS_RUNNER_H_
