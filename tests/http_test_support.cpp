/*
 * Loopback HTTP helpers for tests: requests are sent whole and read until the server closes or a
 * deadline passes, then split into status, headers and body. EventStream keeps one GET /events
 * connection open and pulls event ids out of the raw text as it arrives. Callers loop on ReadSome,
 * whose true means "keep going".
 */
#include "tests/http_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace velta::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Returns the connected descriptor, which the caller closes, or -1 when no socket can be made or
// nothing listens on that loopback port.
int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) !=
      0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n =
        ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads once if something comes within `timeout_ms`; false at end of
// stream or error.
bool ReadSome(int fd, std::string& into, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  // A timeout or poll failure appends nothing and still says "keep going".
  if (::poll(&p, 1, timeout_ms) <= 0) return true;
  char buffer[16384];
  const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
  // Zero means the peer closed; only an interrupted recv is worth another try.
  if (n <= 0) return n < 0 && errno == EINTR;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

}  // namespace

std::string HttpExchange(int port, const std::string& request,
                         int deadline_ms) {
  const int fd = Connect(port);
  if (fd < 0) return "";
  std::string response;
  // A server may answer and close before the whole request is sent.
  SendAll(fd, request);
  const auto end = Clock::now() + std::chrono::milliseconds(deadline_ms);
  // Reads in 100 ms slices so the deadline is checked at least that often.
  while (Clock::now() < end && ReadSome(fd, response, 100)) {
  }
  ::close(fd);
  return response;
}

std::string HttpGet(int port, const std::string& target,
                    const std::string& headers, const std::string& method) {
  return HttpExchange(port, method + " " + target +
                                " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                                "Connection: close\r\n\r\n");
}

int StatusOf(const std::string& response) {
  if (!response.starts_with("HTTP/1.")) return 0;
  // Offset 9 skips "HTTP/1.x ": in "HTTP/1.1 404 Not Found" it is the 4, so atoi gives 404.
  return std::atoi(response.c_str() + 9);
}

std::string BodyOf(const std::string& response) {
  const std::size_t end = response.find("\r\n\r\n");
  return end == std::string::npos ? "" : response.substr(end + 4);
}

std::string HeaderOf(const std::string& response, const std::string& name) {
  const std::size_t head_end = response.find("\r\n\r\n");
  // Each pass reads the line after a CR LF, so the status line is never matched; scanning stops at
  // the blank line.
  std::size_t start = response.find("\r\n");
  while (start != std::string::npos && start < head_end) {
    const std::size_t end = response.find("\r\n", start + 2);
    const std::string line = response.substr(start + 2, end - start - 2);
    // The colon must follow the name at once, and case is ignored, so "content-type" matches
    // "Content-Type: x" but not "Content-Type-X: y".
    if (line.size() > name.size() && line[name.size()] == ':' &&
        ::strncasecmp(line.c_str(), name.c_str(), name.size()) == 0) {
      std::size_t value = name.size() + 1;
      while (value < line.size() && line[value] == ' ') ++value;
      return line.substr(value);
    }
    start = end;
  }
  return "";
}

EventStream::EventStream(int port) : fd_(Connect(port)) {
  if (fd_ >= 0 && !SendAll(fd_,
                           "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: "
                           "text/event-stream\r\n\r\n")) {
    ::close(fd_);
    fd_ = -1;
  }
}

EventStream::~EventStream() {
  if (fd_ >= 0) ::close(fd_);
}

void EventStream::Pump(int timeout_ms) {
  if (fd_ < 0) return;
  // A closed or failed connection sets fd_ to -1, which makes WaitForId give up; text already read
  // is still scanned.
  if (!ReadSome(fd_, text_, timeout_ms)) {
    ::close(fd_);
    fd_ = -1;
  }
  // Chunk-size lines never start with "id: ", so the event lines can be
  // found in the raw text.
  for (;;) {
    const std::size_t at = text_.find("\nid: ", scanned_);
    if (at == std::string::npos) break;
    const std::size_t end = text_.find('\n', at + 1);
    if (end == std::string::npos) break;
    ids_.push_back(std::atol(text_.c_str() + at + 5));
    // Resuming at this line's newline records each id once; an id line still arriving is left for
    // the next pump.
    scanned_ = end;
  }
}

bool EventStream::WaitForId(long id, int deadline_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(deadline_ms);
  // Only the newest id is compared; false when the stream closed or the deadline passed first.
  while (ids_.empty() || ids_.back() < id) {
    if (fd_ < 0 || Clock::now() >= end) return false;
    Pump(50);
  }
  return true;
}

}  // namespace velta::testing
