#ifndef VELTA_SERVER_HTTP_HTTP_SIDE_H_
#define VELTA_SERVER_HTTP_HTTP_SIDE_H_

#include <atomic>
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
#include <unordered_set>
#include <vector>

#include "server/http/web_credentials.h"
#include "server/http/web_sessions.h"
#include "server/http/web_snapshot.h"
#include "server/http/web_write_routes.h"
#include "trust/folder_key.h"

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
  // The certificate and its private key as PEM texts: when both are given
  // the listener speaks TLS (and `tls` is set).
  std::string tls_certificate;
  std::string tls_key;
  // Reading needs a session too: without one a page redirects to the
  // sign-in page, the live events and /api/entries answer 401, and a feed
  // answers only to a member's current feed key (?key=). The sign-in page,
  // the manifest and the icons stay open.
  bool private_pages = false;
  // Connections one client address may hold at once; the rest of
  // max_connections stays for everyone else. 0: no limit.
  unsigned per_address_connections = 64;
  // A request's head (and a write's body) must have arrived this many
  // seconds after its connection opened or after the answer before it;
  // otherwise the connection is closed, however steadily it trickles.
  // 0: no such limit.
  unsigned request_seconds = 10;
  // Problems worth a line on the server's log (velta.web unreadable);
  // called on the library's threads.
  std::function<void(const std::string& message)> log;
};

// The HTTP side of the server (libmicrohttpd): the month page, the team
// week, the live event stream and the iCalendar feeds, all made from the
// snapshot handed over by Publish, and the sign-in and write routes. Over
// TLS when given a certificate; open to every reader, or only to signed-in
// members and feed keys (private_pages).
//
// Slow clients: each address may hold per_address_connections, and a
// connection whose request has not arrived whole request_seconds after it
// opened (or after its previous answer) is closed by a sweep thread, so
// that connections trickling a header line now and then cannot hold the
// connection limit.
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
  struct Peer;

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
  // The folder's key as velta.key holds it now (read again when the file
  // changed); none when it cannot be read.
  std::optional<FolderKey> CurrentFolderKey();
  PageUser UserOf(MHD_Connection* connection);
  // Whether `key` is a member's current feed key.
  bool KnownFeedKey(const std::string& key);
  // The address of `member`'s own feed, empty when none was issued.
  std::string FeedAddress(MHD_Connection* connection,
                          const std::optional<WebCredentials>& credentials,
                          const std::string& member);

  // The deadline for requests: a connection is noted when it opens, its
  // request marked arrived once the library hands it over whole, and the
  // wait for the next request starts when its answer went out. Sweep
  // closes the connections whose request is late.
  void Opened(MHD_Connection* connection, void** socket_context);
  void Closed(Peer* peer);
  void Arrived(MHD_Connection* connection);
  void AwaitNext(MHD_Connection* connection);
  void Sweep();
  // A note of the library while Start runs (why it could not start).
  void StartNote(const std::string& note);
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

  std::optional<FolderKey> folder_key_;
  std::optional<std::pair<std::int64_t, std::uint64_t>> folder_key_signature_;
  bool folder_key_read_ = false;

  std::condition_variable beat_wait_;
  std::thread beat_thread_;

  std::mutex peers_mutex_;
  std::unordered_set<Peer*> peers_;  // every open connection
  std::condition_variable sweep_wait_;
  bool sweep_idle_ = false;  // waits for a request to be awaited
  bool sweep_stop_ = false;
  std::thread sweep_thread_;

  std::mutex start_mutex_;
  std::atomic<bool> starting_ = false;
  std::string start_notes_;
};

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_HTTP_SIDE_H_
