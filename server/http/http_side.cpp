#include "server/http/http_side.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "server/http/ical_feed.h"
#include "server/http/web_calendar.h"
#include "server/http/web_router.h"

namespace velta::http {

namespace {

// A stream woken after more publishes than this gets only the last ones.
constexpr uint64_t kMaxBacklog = 16;

std::string Event(uint64_t id, const std::string& data) {
  return "id: " + std::to_string(id) + "\nevent: published\ndata: " + data +
         "\n\n";
}

}  // namespace

struct HttpSide::Stream {
  HttpSide* side = nullptr;
  MHD_Connection* connection = nullptr;
  bool started = false;
  uint64_t sent_version = 0;
  uint64_t sent_beat = 0;
  std::string pending;  // bytes of the current event not yet handed over
  std::size_t offset = 0;
};

struct HttpCallbacks {
  static MHD_Result Answer(void* cls, MHD_Connection* connection,
                           const char* url, const char* method,
                           const char* /*version*/, const char* /*upload_data*/,
                           std::size_t* upload_data_size, void** /*con_cls*/) {
    // A body is never wanted; what arrived of it is dropped.
    if (upload_data_size != nullptr) *upload_data_size = 0;
    return static_cast<HttpSide*>(cls)->AnswerRequest(connection, url, method)
               ? MHD_YES
               : MHD_NO;
  }
  static ssize_t Read(void* cls, uint64_t /*pos*/, char* buf, std::size_t max) {
    auto* stream = static_cast<HttpSide::Stream*>(cls);
    return stream->side->ReadStream(*stream, buf, max);
  }
  static void Free(void* cls) {
    auto* stream = static_cast<HttpSide::Stream*>(cls);
    stream->side->EndStream(stream);
  }
  static MHD_Result AddHeader(void* cls, MHD_ValueKind /*kind*/,
                              const char* key, const char* value) {
    if (key != nullptr) {
      (*static_cast<std::map<std::string, std::string>*>(cls))[key] =
          value != nullptr ? value : "";
    }
    return MHD_YES;
  }
  static void Log(void* /*cls*/, const char* /*format*/, va_list /*args*/) {
    // The library's notes on single connections (timeouts, bad requests)
    // are part of normal operation and not shown.
  }
};

HttpSide::HttpSide(HttpOptions options) : options_(std::move(options)) {
  if (!options_.clock) options_.clock = [] { return std::time(nullptr); };
}

HttpSide::~HttpSide() { Stop(); }

bool HttpSide::Start(std::shared_ptr<const WebSnapshot> first,
                     std::string& error) {
  PrepareCalendarLibrary();
  // Each connection is a descriptor: make room for the cap if allowed.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 &&
      files.rlim_cur < options_.max_connections + 256 &&
      files.rlim_cur < files.rlim_max) {
    files.rlim_cur =
        std::min<rlim_t>(files.rlim_max, options_.max_connections + 256);
    ::setrlimit(RLIMIT_NOFILE, &files);
  }
  {
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(first);
    closing_ = false;
  }
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME |
                   MHD_USE_ERROR_LOG;
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  const sockaddr* address = nullptr;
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
  auto start = [&](unsigned extra) {
    return MHD_start_daemon(
        flags | extra, options_.port, nullptr, nullptr, &HttpCallbacks::Answer,
        this, MHD_OPTION_CONNECTION_LIMIT, options_.max_connections,
        MHD_OPTION_CONNECTION_TIMEOUT, options_.timeout_seconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, options_.request_bytes,
        MHD_OPTION_THREAD_POOL_SIZE, options_.threads,
        MHD_OPTION_EXTERNAL_LOGGER, &HttpCallbacks::Log, nullptr,
        MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
        address != nullptr ? MHD_OPTION_SOCK_ADDR : MHD_OPTION_END, address,
        MHD_OPTION_END);
  };
  // All addresses: IPv6 and IPv4 on one socket where the system has IPv6.
  daemon_ = address == nullptr ? start(MHD_USE_DUAL_STACK) : nullptr;
  if (daemon_ == nullptr) daemon_ = start(0);
  if (daemon_ == nullptr) {
    error = "HTTP のポート " + std::to_string(options_.port) +
            " で待ち受けできません: " + std::strerror(errno);
    return false;
  }
  const MHD_DaemonInfo* info =
      MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info != nullptr ? info->port : options_.port;
  beat_thread_ = std::thread([this] { Beat(); });
  return true;
}

void HttpSide::Stop() {
  if (daemon_ == nullptr) return;
  MHD_quiesce_daemon(daemon_);
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    WakeAllLocked();
  }
  beat_wait_.notify_all();
  if (beat_thread_.joinable()) beat_thread_.join();
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
}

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

void HttpSide::WakeAllLocked() {
  for (Stream* stream : waiting_) MHD_resume_connection(stream->connection);
  waiting_.clear();
}

void HttpSide::Beat() {
  std::unique_lock lock(mutex_);
  while (!closing_) {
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

  const std::shared_ptr<const WebSnapshot> snapshot = Current();
  WebResponse answer = Route(request, *snapshot, LocalDate(options_.clock()));
  if (answer.events) return StartStream(connection);

  MHD_Response* response = MHD_create_response_from_buffer(
      answer.body.size(), answer.body.data(), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  if (!answer.content_type.empty()) {
    MHD_add_response_header(response, "Content-Type",
                            answer.content_type.c_str());
  }
  if (!answer.etag.empty()) {
    MHD_add_response_header(response, "ETag", answer.etag.c_str());
  }
  if (answer.status == 405)
    MHD_add_response_header(response, "Allow", "GET, HEAD");
  MHD_add_response_header(response, "Cache-Control", "no-cache");
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(
      response, "Content-Security-Policy",
      "default-src 'none'; style-src 'unsafe-inline'; script-src "
      "'unsafe-inline'; connect-src 'self'; form-action 'self'; base-uri "
      "'none'");
  const MHD_Result queued = MHD_queue_response(
      connection, static_cast<unsigned>(answer.status), response);
  MHD_destroy_response(response);
  return queued;
}

int HttpSide::StartStream(MHD_Connection* connection) {
  auto* stream = new Stream;
  stream->side = this;
  stream->connection = connection;
  MHD_Response* response = MHD_create_response_from_callback(
      MHD_SIZE_UNKNOWN, 1024, &HttpCallbacks::Read, stream,
      &HttpCallbacks::Free);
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
      if (version_ - stream.sent_version > kMaxBacklog) {
        first = version_ - kMaxBacklog + 1;
      }
      for (uint64_t id = first; id <= version_; ++id) {
        stream.pending += Event(id, snapshot_->id);
      }
      stream.sent_version = version_;
      stream.sent_beat = beat_;
    } else if (stream.sent_beat < beat_) {
      stream.pending = ":\n\n";
      stream.sent_beat = beat_;
    } else {
      waiting_.push_back(&stream);
      MHD_suspend_connection(stream.connection);
      return 0;
    }
  }
  const std::size_t n = std::min(max, stream.pending.size() - stream.offset);
  std::memcpy(buf, stream.pending.data() + stream.offset, n);
  stream.offset += n;
  return static_cast<long>(n);
}

void HttpSide::EndStream(Stream* stream) {
  {
    std::lock_guard lock(mutex_);
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), stream),
                   waiting_.end());
    --streams_;
  }
  delete stream;
}

}  // namespace velta::http
