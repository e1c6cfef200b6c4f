#include "net/testing/net_test_support.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace velta::testing {

bool StepUntil(EventLoop& loop, const std::function<bool()>& done,
               int deadline_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_ms);
  while (!done()) {
    // Past the deadline, done() is checked once more, so a condition that turned true during the
    // last RunOnce still counts as success.
    if (std::chrono::steady_clock::now() >= deadline) return done();
    loop.RunOnce(20);
  }
  return true;
}

void StepFor(EventLoop& loop, int ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) loop.RunOnce(5);
}

int ListenLoopback(int* port, int backlog) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // The port is left zero, so bind picks an ephemeral port; getsockname below reads back which one
  // the kernel chose.
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  ::listen(fd, backlog);
  socklen_t len = sizeof(a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}

int ConnectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int AcceptBlocking(int listener) {
  // The peer address is not wanted. This blocks until the listener's queue holds a finished
  // handshake.
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

void WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL makes a send to a dropped peer fail with EPIPE instead of raising SIGPIPE.
    ssize_t n =
        ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    // An interrupted send is retried. Any other failure, or a zero-byte send, stops quietly and
    // leaves the rest unsent.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string ReadAll(int fd) {
  std::string out;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed its side. An error also ends the read and returns what has
    // arrived so far.
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

void CloseWithReset(int fd) {
  // Linger on with a zero timeout makes close discard unsent data and send RST instead of FIN.
  linger l{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof(l));
  ::close(fd);
}

int UnusedPort() {
  // A bound socket that does not listen answers connections with a reset.
  int port = 0;
  // The socket binds to port 0 to get a free port from the kernel and is closed without listening.
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
  socklen_t len = sizeof(a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

int OpenDescriptorCount() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  while (dirent* entry = ::readdir(dir)) {
    // This skips "." and ".."; every other entry is one open descriptor.
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count - 1;  // the directory stream itself
}

bool RaiseDescriptorLimit(int wanted) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  // The soft limit is already high enough, so nothing changes.
  if (limit.rlim_cur >= static_cast<rlim_t>(wanted)) return true;
  // The soft limit may not exceed the hard limit, so a request above it fails here without calling
  // setrlimit.
  if (limit.rlim_max < static_cast<rlim_t>(wanted)) return false;
  limit.rlim_cur = wanted;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace velta::testing
