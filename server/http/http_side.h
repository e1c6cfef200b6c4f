#ifndef VELTA_SERVER_HTTP_HTTP_SIDE_H_
#define VELTA_SERVER_HTTP_HTTP_SIDE_H_

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/http/web_credentials.h"
#include "server/http/web_sessions.h"
#include "server/http/web_snapshot.h"
#include "server/http/web_write_routes.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace velta::http {

struct HttpOptions {
  uint16_t port = 0;  // 0: any free port (see Port())
  std::string bind;   // an IPv4 or IPv6 address; empty: all addresses
  unsigned max_connections = 2000;
  unsigned timeout_seconds = 30;     // a silent or stalled connection ends
  std::size_t request_bytes = 8192;  // room for request line and headers
  unsigned threads = 2;
  unsigned heartbeat_seconds = 15;     // comment lines on idle live streams
  std::function<std::time_t()> clock;  // "today"; the system clock if empty
  // The server's state folder, where "velta.web" holds the passphrase;
  // empty: the web side never writes.
  std::filesystem::path state_folder;
  // The longest body a write may send.
  std::size_t body_bytes = 64 * 1024;
  bool tls = false;  // served over TLS: cookies are Secure
  // Problems worth a line on the server's log (velta.web unreadable);
  // called on the library's threads.
  std::function<void(const std::string& message)> log;
};

// The read-only HTTP side of the server (libmicrohttpd): the month page,
// the team week, the live event stream and the iCalendar feeds, all made
// from the snapshot handed over by Publish.
//
// Threads: the library's own threads answer requests and read only the
// current snapshot, an immutable object taken under a short lock. Publish
// is called on the program's event loop; it swaps the snapshot and wakes
// every waiting live stream. Nothing here writes a file or calls back into
// the event loop.
class HttpSide {
 public:
  explicit HttpSide(HttpOptions options);
  ~HttpSide();
  HttpSide(const HttpSide&) = delete;
  HttpSide& operator=(const HttpSide&) = delete;

  // Opens the listener and starts serving `first`. False with a Japanese
  // reason in `error` when the port cannot be opened.
  bool Start(std::shared_ptr<const WebSnapshot> first, std::string& error);
  // Ends every live stream and closes the listener; also done by the
  // destructor.
  void Stop();

  // The port actually listened on.
  uint16_t Port() const { return port_; }

  void Publish(std::shared_ptr<const WebSnapshot> snapshot);

  // How many live streams are open now.
  std::size_t LiveCount() const;

  // Applies a change from the web: called on the library's threads; must
  // hand the change to the program's event loop and call `done` (on any
  // thread) once the server applied or refused it. Set before Start.
  std::function<void(WebWrite write,
                     std::function<void(WebWriteResult)> done)>
      OnWrite;

  struct Stream;
  struct Request;

 private:
  friend struct HttpCallbacks;

  // Both give an MHD_Result.
  int AnswerRequest(MHD_Connection* connection, const char* url,
                    const char* method);
  // A request to a sign-in or write route, called once per piece of its
  // body and once more when the body is complete (and again when its write
  // was applied); gives an MHD_Result.
  int AnswerWrite(MHD_Connection* connection, Request& request,
                  const char* upload_data, std::size_t* upload_data_size);
  int Queue(MHD_Connection* connection, const WebResponse& answer);
  // The credentials as velta.web holds them now (read again when the file
  // changed).
  std::optional<WebCredentials> Credentials();
  PageUser UserOf(MHD_Connection* connection);
  void Finished(Request* request);
  int StartStream(MHD_Connection* connection);
  // The next bytes of a live stream, or 0 after suspending it.
  long ReadStream(Stream& stream, char* buf, std::size_t max);
  void EndStream(Stream* stream);
  std::shared_ptr<const WebSnapshot> Current() const;
  // Resumes every waiting stream; `mutex_` must be held.
  void WakeAllLocked();
  void Beat();

  HttpOptions options_;
  MHD_Daemon* daemon_ = nullptr;
  uint16_t port_ = 0;

  mutable std::mutex mutex_;
  std::shared_ptr<const WebSnapshot> snapshot_;
  uint64_t version_ = 0;  // publishes so far
  uint64_t beat_ = 0;     // heartbeats so far
  bool closing_ = false;
  std::size_t streams_ = 0;
  std::vector<Stream*> waiting_;  // suspended live streams

  WebSessions sessions_;
  SignInLimiter limiter_;
  std::mutex credentials_mutex_;
  std::optional<WebCredentials> credentials_;
  std::string credentials_problem_;
  std::optional<std::pair<std::int64_t, std::uint64_t>> credentials_signature_;
  bool credentials_read_ = false;
  // Writes handed to the event loop and not answered yet, by number.
  std::map<std::uint64_t, Request*> pending_;
  std::uint64_t writes_ = 0;

  std::condition_variable beat_wait_;
  std::thread beat_thread_;
};

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_HTTP_SIDE_H_
