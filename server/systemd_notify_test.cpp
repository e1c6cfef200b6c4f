/*
 * Tests NotifyServiceManager by binding a datagram socket where NOTIFY_SOCKET points and reading
 * what arrives there. Both a filesystem path and an abstract name starting with "@" are tried. An
 * unset or relative NOTIFY_SOCKET must give false.
 */
#include "server/systemd_notify.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace velta {
namespace {

class NotifySocket {
 public:
  explicit NotifySocket(const std::string& path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, path.data(), path.size());
    // An "@" becomes a leading NUL byte for an abstract name, which leaves no file behind. The
    // bind length is the path's length, not the whole of sun_path.
    if (path[0] == '@') a.sun_path[0] = '\0';
    ::bind(
        fd_, reinterpret_cast<sockaddr*>(&a),
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size()));
  }
  ~NotifySocket() { ::close(fd_); }
  std::string Receive() {
    char buffer[256];
    // The socket is nonblocking, so Receive returns "" at once when nothing was sent.
    const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
  }

 private:
  int fd_;
};

TEST(NotifyServiceManager, SendsStateToTheNamedSocket) {
  char dir[] = "/tmp/velta_notify_XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string paths[] = {
      std::string(dir) + "/notify",
      "@velta_notify_" + std::to_string(::getpid()),
  };
  for (const std::string& path : paths) {
    NotifySocket socket(path);
    ::setenv("NOTIFY_SOCKET", path.c_str(), 1);
    EXPECT_TRUE(NotifyServiceManager("READY=1")) << path;
    EXPECT_EQ(socket.Receive(), "READY=1") << path;
  }
  ::unsetenv("NOTIFY_SOCKET");
  ::unlink(paths[0].c_str());
  ::rmdir(dir);
}

TEST(NotifyServiceManager, NothingWithoutAManager) {
  ::unsetenv("NOTIFY_SOCKET");
  EXPECT_FALSE(NotifyServiceManager("READY=1"));
  ::setenv("NOTIFY_SOCKET", "relative/path", 1);
  // A relative path names no manager, so nothing is sent.
  EXPECT_FALSE(NotifyServiceManager("READY=1"));
  ::unsetenv("NOTIFY_SOCKET");
}

}  // namespace
}  // namespace velta
