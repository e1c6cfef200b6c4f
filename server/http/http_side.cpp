/*
 * Runs the calendar's HTTP server on libmicrohttpd, whose callbacks reach HttpSide through the
 * static functions of HttpCallbacks. Reads are routed at once against the current snapshot.
 * Sign-in and write routes first collect their body in a Request, then go to OnWrite with the
 * connection suspended until the result callback resumes it. Publish swaps the snapshot and wakes
 * suspended event streams, which Beat also wakes for heartbeats, while Sweep shuts the sockets of
 * requests that arrive too slowly. Stop takes these down in a fixed order.
 */
#include "server/http/http_side.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "server/http/ical_feed.h"
#include "server/http/web_calendar.h"
#include "server/http/web_forms.h"
#include "server/http/web_router.h"
#include "trust/passphrase.h"

namespace velta::http {

namespace {

// A stream woken after more publishes than this gets only the last ones.
constexpr uint64_t kMaxBacklog = 16;

// Frames one server-sent event, ended by a blank line; Event(7, "abc") gives "id: 7\nevent:
// published\ndata: abc\n\n".
std::string Event(uint64_t id, const std::string& data) {
  return "id: " + std::to_string(id) + "\nevent: published\ndata: " + data +
         "\n\n";
}

}  // namespace

// State of one event-stream response. It lives from StartStream until the library frees the
// response and EndStream deletes it, and ReadStream touches it only under mutex_.
struct HttpSide::Stream {
  HttpSide* side = nullptr;
  MHD_Connection* connection = nullptr;
  bool started = false;
  // The publish version and heartbeat count this stream last sent; ReadStream compares them with
  // version_ and beat_ to decide what to send next.
  uint64_t sent_version = 0;
  uint64_t sent_beat = 0;
  std::string pending;  // bytes of the current event not yet handed over
  // How much of pending has already been copied to the library.
  std::size_t offset = 0;
};

// An open connection, as the deadline for requests sees it.
struct HttpSide::Peer {
  // The connection's socket, which Sweep shuts down when the deadline passes.
  int fd = -1;
  // Since when a request is awaited or arriving.
  std::chrono::steady_clock::time_point since;
  bool receiving = true;  // its request has not arrived whole yet
  bool cut = false;       // shut down for being late
};

// A request to a sign-in or write route, from its head to its answer.
struct HttpSide::Request {
  WriteRequest write;
  std::string body;
  bool too_large = false;
  // kReceiving while body pieces arrive, kWaiting while suspended for OnWrite, and kAnswered once
  // a result is stored and the connection resumed, when the library calls Answer again.
  enum class Phase { kReceiving, kWaiting, kAnswered } phase =
      Phase::kReceiving;
  // Stays 0 unless the request was entered in pending_; Finished relies on that.
  std::uint64_t number = 0;  // in pending_ while waiting
  // Turns the write's result into the response, given by RouteWrite.
  std::function<WebResponse(const WebWriteResult&)> after;
  WebWriteResult result;
  MHD_Connection* connection_for_stop = nullptr;  // while waiting
};

namespace {

// Requests to these paths get a Request and have their body kept. All other paths are answered on
// the first call with any body discarded. "/api/" also covers reads of /api/entries, which
// AnswerWrite checks separately.
bool IsWriteRoute(std::string_view path) {
  return path == "/login" || path == "/logout" || path == "/add" ||
         path == "/edit" || path == "/delete" || path == "/entries" ||
         path.starts_with("/entries/") || path.starts_with("/api/");
}

// Post-processor callback. It appends because one value can arrive in several pieces; a repeated
// key has its values joined into one string.
MHD_Result AddField(void* cls, MHD_ValueKind /*kind*/, const char* key,
                    const char* /*filename*/, const char* /*content_type*/,
                    const char* /*encoding*/, const char* data,
                    uint64_t /*off*/, std::size_t size) {
  if (key != nullptr && data != nullptr) {
    (*static_cast<std::map<std::string, std::string>*>(cls))[key].append(
        data, size);
  }
  return MHD_YES;
}

std::string Header(MHD_Connection* connection, MHD_ValueKind kind,
                   const char* name) {
  const char* value = MHD_lookup_connection_value(connection, kind, name);
  return value != nullptr ? value : "";
}

// Empty when the library gives no address; an unknown family leaves the zeroed buffer, which is
// also empty.
std::string ClientAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(
      connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (info == nullptr || info->client_addr == nullptr) return "";
  char text[INET6_ADDRSTRLEN] = {};
  const sockaddr* address = info->client_addr;
  if (address->sa_family == AF_INET) {
    ::inet_ntop(AF_INET,
                &reinterpret_cast<const sockaddr_in*>(address)->sin_addr,
                text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    std::string_view shown(text);
    // An IPv4 peer of a dual-stack listener.
    if (shown.starts_with("::ffff:") && shown.find('.') != shown.npos) {
      return std::string(shown.substr(7));
    }
  }
  return text;
}

// When and which file a path is now, to notice a file replaced or changed.
std::optional<std::pair<std::int64_t, std::uint64_t>> FileSignature(
    const std::filesystem::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  // Modification time in nanoseconds plus inode, so a file replaced by rename differs even with an
  // equal time. A failed stat gives nullopt, which equals an earlier nullopt.
  return std::pair(
      std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec,
      static_cast<std::uint64_t>(info.st_ino));
}

// A Host header fit to be shown in a link: a name or address and a port.
bool PlainHost(std::string_view host) {
  // Characters outside names, addresses and ports, such as '/' or '<', make this false, and
  // FeedAddress then keeps the link relative.
  if (host.empty() || host.size() > 255) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' ||
           c == '[' || c == ']';
  });
}

// GET or HEAD on the entries API; with private pages, AnswerWrite turns these away without a valid
// session.
bool IsEntriesRead(const std::string& method, std::string_view path) {
  return (method == "GET" || method == "HEAD") &&
         (path == "/api/entries" || path.starts_with("/api/entries/"));
}

}  // namespace

// Static functions with the C signatures libmicrohttpd calls. Each forwards to HttpSide, or to the
// Stream or map passed as cls.
struct HttpCallbacks {
  static MHD_Result Answer(void* cls, MHD_Connection* connection,
                           const char* url, const char* method,
                           const char* /*version*/, const char* upload_data,
                           std::size_t* upload_data_size, void** con_cls) {
    auto* side = static_cast<HttpSide*>(cls);
    const std::string path = url != nullptr ? url : "";
    // *con_cls is null on the first call of each request, which carries only the head. Routes that
    // are not writes are answered right there.
    if (*con_cls == nullptr && !IsWriteRoute(path)) {
      // A body is never wanted here; what arrived of it is dropped.
      if (upload_data_size != nullptr) *upload_data_size = 0;
      side->Arrived(connection);
      return side->AnswerRequest(connection, url, method) ? MHD_YES : MHD_NO;
    }
    // First call for a write route: the Request is made and nothing more is done, and the library
    // calls again with body pieces and then with no data left.
    if (*con_cls == nullptr) {
      auto* request = new HttpSide::Request;
      request->write.method = method != nullptr ? method : "";
      request->write.path = path;
      *con_cls = request;
      return MHD_YES;
    }
    return side->AnswerWrite(connection, *static_cast<HttpSide::Request*>(*con_cls),
                             upload_data, upload_data_size)
               ? MHD_YES
               : MHD_NO;
  }
  // Runs after every request, including on keep-alive, so the peer's deadline restarts; only write
  // routes have a Request to free.
  static void Completed(void* cls, MHD_Connection* connection, void** con_cls,
                        MHD_RequestTerminationCode /*code*/) {
    static_cast<HttpSide*>(cls)->AwaitNext(connection);
    if (con_cls == nullptr || *con_cls == nullptr) return;
    static_cast<HttpSide*>(cls)->Finished(
        static_cast<HttpSide::Request*>(*con_cls));
    *con_cls = nullptr;
  }
  // Returns bytes copied, 0 after suspending, or the end-of-stream code, as ReadStream decides.
  static ssize_t Read(void* cls, uint64_t /*pos*/, char* buf, std::size_t max) {
    auto* stream = static_cast<HttpSide::Stream*>(cls);
    return stream->side->ReadStream(*stream, buf, max);
  }
  static void Free(void* cls) {
    auto* stream = static_cast<HttpSide::Stream*>(cls);
    stream->side->EndStream(stream);
  }
  // Also used for query arguments; a later duplicate key replaces the earlier value.
  static MHD_Result AddHeader(void* cls, MHD_ValueKind /*kind*/,
                              const char* key, const char* value) {
    if (key != nullptr) {
      (*static_cast<std::map<std::string, std::string>*>(cls))[key] =
          value != nullptr ? value : "";
    }
    return MHD_YES;
  }
  // STARTED makes a Peer; any other code is a close and releases it, unless Opened stored none.
  static void Connection(void* cls, MHD_Connection* connection,
                         void** socket_context,
                         MHD_ConnectionNotificationCode code) {
    auto* side = static_cast<HttpSide*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      side->Opened(connection, socket_context);
    } else if (*socket_context != nullptr) {
      side->Closed(static_cast<HttpSide::Peer*>(*socket_context));
      *socket_context = nullptr;
    }
  }
  static void Log(void* cls, const char* format, va_list args) {
    // The library's notes on single connections (timeouts, bad requests)
    // are part of normal operation and not shown; only why it could not
    // start is kept.
    auto* side = static_cast<HttpSide*>(cls);
    // Notes are kept only while Start is inside MHD_start_daemon.
    if (!side->starting_.load()) return;
    char note[512];
    // Longer notes are cut to 511 characters.
    std::vsnprintf(note, sizeof note, format, args);
    side->StartNote(note);
  }
};

// Defaults the clock to the system time and turns TLS on only when both a certificate and a key
// are given.
HttpSide::HttpSide(HttpOptions options) : options_(std::move(options)) {
  if (!options_.clock) options_.clock = [] { return std::time(nullptr); };
  if (!options_.tls_certificate.empty() && !options_.tls_key.empty()) {
    options_.tls = true;
  }
}

HttpSide::~HttpSide() { Stop(); }

bool HttpSide::Start(std::shared_ptr<const WebSnapshot> first,
                     std::string& error) {
  PrepareCalendarLibrary();
  // Each connection is a descriptor: make room for the cap if allowed.
  rlimit files{};
  // With max_connections 1000 and a soft limit of 1024, the target is 1256, raised at most to the
  // hard limit. Nothing changes when the limit is already high enough or at its ceiling, and a
  // failed setrlimit is ignored.
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 &&
      files.rlim_cur < options_.max_connections + 256 &&
      files.rlim_cur < files.rlim_max) {
    files.rlim_cur =
        std::min<rlim_t>(files.rlim_max, options_.max_connections + 256);
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  {
    // The snapshot is in place before the daemon starts, so the first request has one; clearing
    // closing_ lets Start follow an earlier Stop.
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(first);
    closing_ = false;
  }
  // Suspend and resume are needed for idle event streams and for writes awaiting OnWrite.
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME |
                   MHD_USE_ERROR_LOG;
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  const sockaddr* address = nullptr;
  // An empty bind listens on all addresses. Otherwise it must be an IPv4 or IPv6 literal, since
  // names are not resolved.
  if (!options_.bind.empty()) {
    if (::inet_pton(AF_INET, options_.bind.c_str(), &v4.sin_addr) == 1) {
      v4.sin_family = AF_INET;
      v4.sin_port = htons(options_.port);
      address = reinterpret_cast<const sockaddr*>(&v4);
    } else if (::inet_pton(AF_INET6, options_.bind.c_str(), &v6.sin6_addr) ==
               1) {
      v6.sin6_family = AF_INET6;
      v6.sin6_port = htons(options_.port);
      address = reinterpret_cast<const sockaddr*>(&v6);
      flags |= MHD_USE_IPv6;
    } else {
      error = "HTTP の待ち受けアドレスが正しくありません: " + options_.bind;
      return false;
    }
  }
  // The options that depend on the setting, as an array the call takes.
  std::vector<MHD_OptionItem> more;
  if (address != nullptr) {
    more.push_back({MHD_OPTION_SOCK_ADDR, 0, const_cast<sockaddr*>(address)});
  }
  if (options_.tls) {
    flags |= MHD_USE_TLS;
    more.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0,
                    const_cast<char*>(options_.tls_certificate.c_str())});
    more.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0,
                    const_cast<char*>(options_.tls_key.c_str())});
  }
  // The array the library takes must end with this item.
  more.push_back({MHD_OPTION_END, 0, nullptr});
  // A per-address limit above the total could never be reached, so it is capped at the total.
  const unsigned per_address =
      std::min(options_.per_address_connections, options_.max_connections);
  auto start = [&](unsigned extra) {
    return MHD_start_daemon(
        flags | extra, options_.port, nullptr, nullptr, &HttpCallbacks::Answer,
        this, MHD_OPTION_EXTERNAL_LOGGER, &HttpCallbacks::Log, this,
        MHD_OPTION_CONNECTION_LIMIT, options_.max_connections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, per_address,
        MHD_OPTION_CONNECTION_TIMEOUT, options_.timeout_seconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, options_.request_bytes,
        MHD_OPTION_THREAD_POOL_SIZE, options_.threads,
        MHD_OPTION_NOTIFY_COMPLETED, &HttpCallbacks::Completed, this,
        MHD_OPTION_NOTIFY_CONNECTION, &HttpCallbacks::Connection, this,
        MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u, MHD_OPTION_ARRAY, more.data(),
        MHD_OPTION_END);
  };
  {
    std::lock_guard lock(start_mutex_);
    // Lets Log collect the library's notes for the error message below.
    starting_ = true;
    start_notes_.clear();
  }
  {
    std::lock_guard lock(peers_mutex_);
    sweep_stop_ = false;
  }
  // All addresses: IPv6 and IPv4 on one socket where the system has IPv6.
  errno = 0;
  // Tries dual stack first only when no address is given; if that fails, for example without IPv6,
  // it starts plainly. errno is cleared so start_error belongs to these attempts.
  daemon_ = address == nullptr ? start(MHD_USE_DUAL_STACK) : nullptr;
  if (daemon_ == nullptr) daemon_ = start(0);
  const int start_error = errno;
  std::string notes;
  {
    std::lock_guard lock(start_mutex_);
    starting_ = false;
    notes.swap(start_notes_);
  }
  if (daemon_ == nullptr) {
    // The library checks the pair before it opens the port and tells why
    // it cannot use them on a line of its own.
    const std::size_t tls_note = notes.find("TLS");
    if (options_.tls && tls_note != std::string::npos) {
      // npos + 1 is 0: the first line.
      const std::size_t line = notes.rfind('\n', tls_note) + 1;
      error =
          "HTTPS の証明書と秘密鍵を使えません。PEM 形式の証明書と、それに"
          "合うパスフレーズなしの秘密鍵を指定してください（" +
          notes.substr(line, notes.find('\n', tls_note) - line) + "）";
    } else {
      error =
          "HTTP のポート " + std::to_string(options_.port) +
          " で待ち受けできません: " +
          (start_error != 0 ? std::strerror(start_error) : "原因は不明です");
    }
    return false;
  }
  const MHD_DaemonInfo* info =
      MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  // With port 0 the system picks one, and the bound port is read back here.
  port_ = info != nullptr ? info->port : options_.port;
  // The beat thread always runs; the sweep thread only when a request deadline is set.
  beat_thread_ = std::thread([this] { Beat(); });
  if (options_.request_seconds > 0) {
    sweep_thread_ = std::thread([this] { Sweep(); });
  }
  // Private pages without a passphrase let nobody sign in, so this is logged once at start.
  if (options_.private_pages && !WebWritable(Credentials()) && options_.log) {
    options_.log(
        "ページはログインした人だけに見せる設定ですが、合言葉が設定されて"
        "いないため、だれもログインできません（veltactl web-passphrase "
        "で設定してください）");
  }
  return true;
}

void HttpSide::StartNote(const std::string& note) {
  std::lock_guard lock(start_mutex_);
  // Caps the collected notes near 4096 bytes; a note that crosses the cap is still kept whole.
  if (starting_ && start_notes_.size() < 4096) start_notes_ += note;
}

void HttpSide::Stop() {
  // Returns at once when never started or already stopped, so the destructor after an explicit
  // Stop does nothing.
  if (daemon_ == nullptr) return;
  {
    std::lock_guard lock(peers_mutex_);
    sweep_stop_ = true;
  }
  sweep_wait_.notify_all();
  // The sweep ends first, so no descriptor is shut down while the daemon is closing connections.
  if (sweep_thread_.joinable()) sweep_thread_.join();
  // Stops accepting new connections while the existing ones are ended below.
  MHD_quiesce_daemon(daemon_);
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    // Woken streams read closing_ in ReadStream and end their responses.
    WakeAllLocked();
    // Writes the event loop will no longer answer.
    for (auto& [number, request] : pending_) {
      request->result = {false, "サーバーが終了します"};
      request->phase = Request::Phase::kAnswered;
      // Each resumed write gets Answer called again in kAnswered and sends this result.
      MHD_resume_connection(request->connection_for_stop);
    }
    pending_.clear();
  }
  beat_wait_.notify_all();
  // Beat exits its loop on closing_ and is joined before the daemon it resumes connections on goes
  // away.
  if (beat_thread_.joinable()) beat_thread_.join();
  // Closes every connection, and each close goes through Completed and Connection.
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  std::lock_guard lock(peers_mutex_);
  for (Peer* peer : peers_) delete peer;  // none: each was noted closed
  peers_.clear();
}

// Without a descriptor no Peer is made; socket_context stays null and Connection then skips
// Closed.
void HttpSide::Opened(MHD_Connection* connection, void** socket_context) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (info == nullptr || info->connect_fd < 0) return;
  auto* peer = new Peer;
  peer->fd = info->connect_fd;
  peer->since = std::chrono::steady_clock::now();
  *socket_context = peer;
  std::lock_guard lock(peers_mutex_);
  peers_.insert(peer);
  // Wakes a sweep that sleeps with nothing to watch.
  if (sweep_idle_) {
    sweep_idle_ = false;
    sweep_wait_.notify_one();
  }
}

void HttpSide::Closed(Peer* peer) {
  {
    // The library closes the socket only after this returns: while a peer
    // is listed under the lock, Sweep may shut its descriptor down.
    std::lock_guard lock(peers_mutex_);
    peers_.erase(peer);
  }
  delete peer;
}

// Marks the request as fully arrived, so Sweep no longer times it.
void HttpSide::Arrived(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  if (info == nullptr || info->socket_context == nullptr) return;
  std::lock_guard lock(peers_mutex_);
  static_cast<Peer*>(info->socket_context)->receiving = false;
}

// The connection now waits for its next request, and the deadline counts from now.
void HttpSide::AwaitNext(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  if (info == nullptr || info->socket_context == nullptr) return;
  std::lock_guard lock(peers_mutex_);
  auto* peer = static_cast<Peer*>(info->socket_context);
  peer->receiving = true;
  peer->since = std::chrono::steady_clock::now();
  if (sweep_idle_) {
    sweep_idle_ = false;
    sweep_wait_.notify_one();
  }
}

// Runs under peers_mutex_, which each wait releases. Every pass shuts the late peers down and
// sleeps until the earliest remaining deadline, or until woken when there is none.
void HttpSide::Sweep() {
  using Clock = std::chrono::steady_clock;
  const Clock::duration allowed =
      std::chrono::seconds(options_.request_seconds);
  // Closing may come this much after a deadline; sweeps never come closer
  // together, however many connections open.
  const Clock::duration spacing = std::chrono::milliseconds(250);
  std::unique_lock lock(peers_mutex_);
  while (!sweep_stop_) {
    const Clock::time_point now = Clock::now();
    Clock::time_point next = Clock::time_point::max();
    for (Peer* peer : peers_) {
      // Peers answering or already shut down are skipped, so each socket is shut only once.
      if (!peer->receiving || peer->cut) continue;
      if (peer->since + allowed <= now) {
        // The library's loop sees the end of the stream and closes the
        // connection as any other; a shut-down socket also ends a TLS
        // handshake that is waiting.
        ::shutdown(peer->fd, SHUT_RDWR);
        peer->cut = true;
      } else {
        next = std::min(next, peer->since + allowed);
      }
    }
    if (next == Clock::time_point::max()) {
      sweep_idle_ = true;
      sweep_wait_.wait(lock, [this] { return sweep_stop_ || !sweep_idle_; });
    } else {
      // With 10 seconds allowed and a peer seen at t, it wakes at t+10s, but never sooner than 250
      // ms from now. Only sweep_stop_ ends this wait early.
      sweep_wait_.wait_until(lock, std::max(next, now + spacing),
                             [this] { return sweep_stop_; });
    }
  }
}

// Each publish raises version_, which open streams compare with what they sent.
void HttpSide::Publish(std::shared_ptr<const WebSnapshot> snapshot) {
  std::lock_guard lock(mutex_);
  snapshot_ = std::move(snapshot);
  ++version_;
  WakeAllLocked();
}

std::size_t HttpSide::LiveCount() const {
  std::lock_guard lock(mutex_);
  return streams_;
}

std::shared_ptr<const WebSnapshot> HttpSide::Current() const {
  std::lock_guard lock(mutex_);
  return snapshot_;
}

// Caller holds mutex_. Each suspended stream is resumed once and the list emptied; a stream with
// nothing new suspends again in ReadStream.
void HttpSide::WakeAllLocked() {
  for (Stream* stream : waiting_) MHD_resume_connection(stream->connection);
  waiting_.clear();
}

void HttpSide::Beat() {
  std::unique_lock lock(mutex_);
  while (!closing_) {
    // wait_for returns true only when closing_ was seen, which ends the thread.
    if (beat_wait_.wait_for(lock,
                            std::chrono::seconds(options_.heartbeat_seconds),
                            [this] { return closing_; })) {
      break;
    }
    ++beat_;
    WakeAllLocked();
  }
}

int HttpSide::AnswerRequest(MHD_Connection* connection, const char* url,
                            const char* method) {
  WebRequest request;
  request.method = method != nullptr ? method : "";
  request.path = url != nullptr ? url : "";
  MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND,
                            &HttpCallbacks::AddHeader, &request.query);
  const char* tag =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "If-None-Match");
  if (tag != nullptr) request.if_none_match = tag;
  request.user = UserOf(connection);
  request.private_pages = options_.private_pages;
  // The feed key is checked only when pages are private and the viewer is not signed in.
  if (options_.private_pages && !request.user.signed_in) {
    const auto key = request.query.find("key");
    request.feed_key_valid =
        key != request.query.end() && KnownFeedKey(key->second);
  }

  const std::shared_ptr<const WebSnapshot> snapshot = Current();
  // Routes against the snapshot current at this moment and today's local date from the configured
  // clock.
  WebResponse answer = Route(request, *snapshot, LocalDate(options_.clock()));
  if (answer.events) return StartStream(connection);
  return Queue(connection, answer);
}

// MUST_COPY lets answer be destroyed after return. The response is queued with its headers and
// then released, while the library keeps its own reference.
int HttpSide::Queue(MHD_Connection* connection, const WebResponse& answer) {
  MHD_Response* response = MHD_create_response_from_buffer(
      answer.body.size(), const_cast<char*>(answer.body.data()),
      MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  if (!answer.content_type.empty()) {
    MHD_add_response_header(response, "Content-Type",
                            answer.content_type.c_str());
  }
  if (!answer.etag.empty()) {
    MHD_add_response_header(response, "ETag", answer.etag.c_str());
  }
  // A 405 must name the allowed methods, and it defaults to GET and HEAD.
  if (answer.status == 405) {
    MHD_add_response_header(
        response, "Allow",
        answer.allow.empty() ? "GET, HEAD" : answer.allow.c_str());
  }
  if (!answer.location.empty()) {
    MHD_add_response_header(response, "Location", answer.location.c_str());
  }
  for (const std::string& cookie : answer.set_cookies) {
    MHD_add_response_header(response, "Set-Cookie", cookie.c_str());
  }
  // Pages that show a session's token or a member's data are never kept
  // by a cache in between; when only members read, no page is.
  if (!answer.set_cookies.empty() || options_.private_pages) {
    MHD_add_response_header(response, "Vary", "Cookie");
  }
  MHD_add_response_header(
      response, "Cache-Control",
      options_.private_pages ? "private, no-cache" : "no-cache");
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(
      response, "Content-Security-Policy",
      "default-src 'none'; img-src 'self'; manifest-src 'self'; "
      "style-src 'unsafe-inline'; script-src "
      "'unsafe-inline'; connect-src 'self'; form-action 'self'; base-uri "
      "'none'");
  const MHD_Result queued = MHD_queue_response(
      connection, static_cast<unsigned>(answer.status), response);
  MHD_destroy_response(response);
  return queued;
}

// The response has unknown size and is fed by ReadStream; streams_ counts it until EndStream.
int HttpSide::StartStream(MHD_Connection* connection) {
  auto* stream = new Stream;
  stream->side = this;
  stream->connection = connection;
  MHD_Response* response = MHD_create_response_from_callback(
      MHD_SIZE_UNKNOWN, 1024, &HttpCallbacks::Read, stream,
      &HttpCallbacks::Free);
  // Without a response the library will never call Free, so the stream is deleted here.
  if (response == nullptr) {
    delete stream;
    return MHD_NO;
  }
  {
    std::lock_guard lock(mutex_);
    ++streams_;
  }
  MHD_add_response_header(response, "Content-Type", "text/event-stream");
  MHD_add_response_header(response, "Cache-Control", "no-cache");
  MHD_add_response_header(response, "X-Accel-Buffering", "no");
  const MHD_Result queued = MHD_queue_response(connection, 200, response);
  MHD_destroy_response(response);
  return queued;
}

// Fills pending when it has been sent whole, then copies as much as max allows. The first call
// sends a retry time and the current id. Later calls send one event per missed publish, or a
// comment as heartbeat. With nothing new the stream is suspended until woken.
long HttpSide::ReadStream(Stream& stream, char* buf, std::size_t max) {
  std::lock_guard lock(mutex_);
  if (stream.offset >= stream.pending.size()) {
    stream.pending.clear();
    stream.offset = 0;
    if (closing_) return MHD_CONTENT_READER_END_OF_STREAM;
    if (!stream.started) {
      // The first event names the list the viewer may already show.
      stream.pending = "retry: 3000\n" + Event(version_, snapshot_->id);
      stream.started = true;
      stream.sent_version = version_;
      stream.sent_beat = beat_;
    } else if (stream.sent_version < version_) {
      // One event per publish, even when a busy stream was woken late;
      // each names the newest list.
      uint64_t first = stream.sent_version + 1;
      // Only the last 16 publishes are sent: with sent_version 3 and version_ 30 the gap is 27,
      // first becomes 15, and ids 15 to 30 follow.
      if (version_ - stream.sent_version > kMaxBacklog) {
        first = version_ - kMaxBacklog + 1;
      }
      for (uint64_t id = first; id <= version_; ++id) {
        stream.pending += Event(id, snapshot_->id);
      }
      stream.sent_version = version_;
      stream.sent_beat = beat_;
    } else if (stream.sent_beat < beat_) {
      // A comment line; it keeps the connection active without an event.
      stream.pending = ":\n\n";
      stream.sent_beat = beat_;
    } else {
      // Returning 0 after suspending makes the library wait; WakeAllLocked resumes the connection
      // and ReadStream runs again.
      waiting_.push_back(&stream);
      MHD_suspend_connection(stream.connection);
      return 0;
    }
  }
  // When max is smaller than what is left, the rest goes out on later calls through offset.
  const std::size_t n = std::min(max, stream.pending.size() - stream.offset);
  std::memcpy(buf, stream.pending.data() + stream.offset, n);
  stream.offset += n;
  return static_cast<long>(n);
}

void HttpSide::EndStream(Stream* stream) {
  {
    std::lock_guard lock(mutex_);
    // Removed from waiting_ before deletion, so WakeAllLocked never resumes a freed stream.
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), stream),
                   waiting_.end());
    --streams_;
  }
  delete stream;
}

// writable follows the credentials even without a session. A valid session cookie adds the member
// and CSRF token, and with private pages also the feed link.
PageUser HttpSide::UserOf(MHD_Connection* connection) {
  PageUser user;
  const std::optional<WebCredentials> credentials = Credentials();
  user.writable = WebWritable(credentials);
  const std::string token =
      Header(connection, MHD_COOKIE_KIND, kSessionCookie);
  if (token.empty()) return user;
  if (std::optional<WebSessions::Session> session =
          sessions_.Find(token, options_.clock())) {
    user.signed_in = true;
    user.member = session->member;
    user.csrf = session->csrf;
    if (options_.private_pages) {
      user.shows_feed = true;
      user.feed_address = FeedAddress(connection, credentials, user.member);
    }
  }
  return user;
}

bool HttpSide::KnownFeedKey(const std::string& key) {
  const std::optional<WebCredentials> credentials = Credentials();
  if (!credentials) return false;
  const std::optional<FolderKey> folder_key = CurrentFolderKey();
  return folder_key &&
         FindFeedMember(*credentials, *folder_key, key).has_value();
}

std::string HttpSide::FeedAddress(
    MHD_Connection* connection,
    const std::optional<WebCredentials>& credentials,
    const std::string& member) {
  if (!credentials) return "";
  const auto generation = credentials->feed_generations.find(member);
  if (generation == credentials->feed_generations.end()) return "";
  const std::optional<FolderKey> folder_key = CurrentFolderKey();
  if (!folder_key) return "";
  std::string address =
      "/velta.ics?key=" + FeedKey(*folder_key, member, generation->second);
  const std::string host = Header(connection, MHD_HEADER_KIND, "Host");
  if (PlainHost(host)) {
    address = (options_.tls ? "https://" : "http://") + host + address;
  }
  return address;
}

// Stats outside the lock and rereads the key only when the file's signature changed since the last
// read.
std::optional<FolderKey> HttpSide::CurrentFolderKey() {
  if (options_.state_folder.empty()) return std::nullopt;
  const auto signature = FileSignature(KeyPath(options_.state_folder));
  std::lock_guard lock(credentials_mutex_);
  if (!folder_key_read_ || signature != folder_key_signature_) {
    folder_key_ = ReadFolderKey(options_.state_folder).key;
    folder_key_signature_ = signature;
    folder_key_read_ = true;
  }
  return folder_key_;
}

// Cached like the folder key. A problem is logged only when it differs from the last one, so the
// same problem is not logged on every request.
std::optional<WebCredentials> HttpSide::Credentials() {
  if (options_.state_folder.empty()) return std::nullopt;
  const std::filesystem::path path =
      options_.state_folder / kWebCredentialsFileName;
  const std::optional<std::pair<std::int64_t, std::uint64_t>> signature =
      FileSignature(path);
  std::lock_guard lock(credentials_mutex_);
  if (credentials_read_ && signature == credentials_signature_) {
    return credentials_;
  }
  WebCredentialsReading reading = ReadWebCredentials(options_.state_folder);
  credentials_ = std::move(reading.credentials);
  credentials_signature_ = signature;
  credentials_read_ = true;
  if (reading.problem != credentials_problem_) {
    credentials_problem_ = reading.problem;
    if (!reading.problem.empty() && options_.log) {
      options_.log(reading.problem +
                   "。ページからの書き込みを受け付けません");
    }
  }
  return credentials_;
}

int HttpSide::AnswerWrite(MHD_Connection* connection, Request& request,
                          const char* upload_data,
                          std::size_t* upload_data_size) {
  // Body pieces are gathered up to body_bytes. After the limit the rest is still consumed but
  // dropped, so the request is read to its end and answered with 413.
  if (request.phase == Request::Phase::kReceiving &&
      *upload_data_size > 0) {
    if (request.body.size() + *upload_data_size > options_.body_bytes) {
      request.too_large = true;
    } else {
      request.body.append(upload_data, *upload_data_size);
    }
    *upload_data_size = 0;
    return MHD_YES;
  }
  // A call while suspended for OnWrite has nothing to add.
  if (request.phase == Request::Phase::kWaiting) return MHD_YES;
  // Resumed after OnWrite's callback or Stop: the stored result becomes the response.
  if (request.phase == Request::Phase::kAnswered) {
    return Queue(connection, request.after(request.result));
  }
  // The whole body is here.
  Arrived(connection);
  WriteRequest& write = request.write;
  if (request.too_large) {
    WebResponse answer;
    answer.status = 413;
    answer.content_type = "text/plain; charset=utf-8";
    answer.body = "送られたデータが大きすぎます。";
    return Queue(connection, answer);
  }
  MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND,
                            &HttpCallbacks::AddHeader, &write.query);
  write.content_type = Header(connection, MHD_HEADER_KIND, "Content-Type");
  write.origin = Header(connection, MHD_HEADER_KIND, "Origin");
  write.host = Header(connection, MHD_HEADER_KIND, "Host");
  write.csrf_header = Header(connection, MHD_HEADER_KIND, "X-CSRF-Token");
  write.session_token = Header(connection, MHD_COOKIE_KIND, kSessionCookie);
  write.address = ClientAddress(connection);
  {
    // The member's name as the browser remembers it (percent-encoded).
    const std::string remembered =
        Header(connection, MHD_COOKIE_KIND, kMemberCookie);
    std::string decoded(remembered);
    // Unescapes in place and returns the new length, which trims the string.
    decoded.resize(MHD_http_unescape(decoded.data()));
    write.remembered_member = decoded;
  }
  // Form bodies are split into fields; any other body is passed on untouched.
  if (write.content_type.starts_with("application/x-www-form-urlencoded") &&
      !request.body.empty()) {
    MHD_PostProcessor* parser =
        MHD_create_post_processor(connection, 4096, &AddField, &write.form);
    if (parser != nullptr) {
      MHD_post_process(parser, request.body.data(), request.body.size());
      MHD_destroy_post_processor(parser);
    }
  } else {
    write.body = std::move(request.body);
  }

  const std::optional<WebCredentials> credentials = Credentials();
  const std::shared_ptr<const WebSnapshot> snapshot = Current();
  const std::time_t now = options_.clock();
  if (options_.private_pages) {
    // Private pages: entries reads need a live session, and sign-in without a passphrase gets a
    // page explaining why.
    if (IsEntriesRead(write.method, write.path) &&
        (write.session_token.empty() ||
         !sessions_.Find(write.session_token, now))) {
      WebResponse answer;
      answer.status = 401;
      answer.content_type = "application/json; charset=utf-8";
      answer.body = R"({"error":"ログインしてください。"})";
      return Queue(connection, answer);
    }
    if (write.path == "/login" && !WebWritable(credentials)) {
      WebResponse answer;
      answer.status = 403;
      answer.content_type = "text/html; charset=utf-8";
      answer.body = MessagePage(
          *snapshot, "ログイン",
          "この予定表はログインした人だけが見られますが、合言葉がまだ設定"
          "されていません（管理者が veltactl web-passphrase で設定すると"
          "使えます）。",
          "/login", "もう一度開く");
      return Queue(connection, answer);
    }
  }
  WriteContext context{*snapshot,  LocalDate(now), now, sessions_,
                       limiter_,   credentials,    options_.tls};
  WriteOutcome outcome = RouteWrite(write, context);
  // RouteWrite answered directly, as for a refusal or a bad form, with nothing to write.
  if (!outcome.write) return Queue(connection, outcome.response);
  if (!OnWrite) {
    return Queue(connection, outcome.after({false, "書き込み先がありません"}));
  }
  request.after = std::move(outcome.after);
  request.phase = Request::Phase::kWaiting;
  request.connection_for_stop = connection;
  std::uint64_t number = 0;
  {
    std::lock_guard lock(mutex_);
    // Checked under the lock Stop holds when it answers pending_, so a write is either answered by
    // Stop or refused here.
    if (closing_) {
      request.phase = Request::Phase::kAnswered;
      return Queue(connection, request.after({false, "サーバーが終了します"}));
    }
    number = ++writes_;
    request.number = number;
    pending_[number] = &request;
    // Suspended while holding mutex_; the callback takes mutex_ before resuming, so the resume
    // cannot come before the suspend.
    MHD_suspend_connection(connection);
  }
  // The callback may run later on another thread. It finds the request by number, so one already
  // answered by Stop or ended through Finished is skipped.
  OnWrite(std::move(*outcome.write), [this, number](WebWriteResult result) {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(number);
    if (it == pending_.end()) return;  // answered at Stop already
    Request* waiting = it->second;
    pending_.erase(it);
    waiting->result = std::move(result);
    waiting->phase = Request::Phase::kAnswered;
    MHD_resume_connection(waiting->connection_for_stop);
  });
  return MHD_YES;
}

void HttpSide::Finished(Request* request) {
  {
    std::lock_guard lock(mutex_);
    // Drops a request still waiting, so a late OnWrite callback finds nothing to resume.
    if (request->number != 0) pending_.erase(request->number);
  }
  delete request;
}

}  // namespace velta::http
