// Starts the real veltsrv --headless in a temporary shared folder and drives
// it with plain TCP peers, as clients on other machines would.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "net/testing/net_test_support.h"
#include "schedule/cp932.h"
#include "tests/child_process.h"

namespace velta {
namespace {

namespace fs = std::filesystem;
using ::velta::testing::ChildProcess;
using ::velta::testing::CloseWithReset;
using ::velta::testing::ConnectLoopback;
using ::velta::testing::UnusedPort;

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads from `fd` until `size` bytes have come, the peer closed, or 10 s
// passed.
std::string ReceiveUpTo(int fd, std::size_t size) {
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  std::string got;
  char buffer[4096];
  while (got.size() < size) {
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// True when the server closes the connection (end of stream, or a reset).
bool SeesClose(int fd) {
  timeval timeout{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n == 0) return true;
    if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
  }
}

class ServerSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/velta_system_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    folder_ = dir;
    std::ofstream(folder_ / "velta.lst", std::ios::binary) << "1,1,元日\r\n";
    port_ = std::to_string(UnusedPort());
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::unique_ptr<ChildProcess> StartServer() {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{VELTSRV_PATH, "--headless", port_, "総務"},
        folder_);
  }
  std::string Listening() const {
    return "  port: " + port_ + " 番で待機中です";
  }

  fs::path folder_;
  std::string port_;
};

TEST_F(ServerSystemTest, PublishesToEveryPeerAndEndsCleanlyOnSigterm) {
  auto server = StartServer();
  ASSERT_TRUE(server->WaitForLine(Listening())) << server->Err();

  const int a = ConnectLoopback(std::stoi(port_));
  const int b = ConnectLoopback(std::stoi(port_));
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_TRUE(server->WaitForLine("現在 2 台接続されています"));

  // One-digit and padded months, two lines of one day.
  std::ofstream(folder_ / "velta.tmp", std::ios::binary) << EncodeCp932(
      "12,3,佐藤出張\r\n04,02,山田年休\n4,15,鈴木午前半休\r\n4,2,田中会議");
  ASSERT_EQ(::send(a, "a", 1, MSG_NOSIGNAL), 1);
  // Every peer receives the list as published: sorted, without zeros.
  const std::string expected = EncodeCp932(
      "4,2,山田年休\r\n4,2,田中会議\r\n4,15,鈴木午前半休\r\n"
      "12,3,佐藤出張\r\n");
  // Each was greeted first ("\0G 1 " NONCE CR LF, 39 bytes).
  for (int peer : {a, b}) {
    const std::string got = ReceiveUpTo(peer, 39 + expected.size());
    EXPECT_TRUE(got.starts_with(std::string("\0G 1 ", 5))) << got;
    EXPECT_EQ(got.substr(39), expected);
  }
  EXPECT_EQ(ReadFileBytes(folder_ / "velta.lst"), expected);

  // A third peer that resets its connection does not end the server.
  const int c = ConnectLoopback(std::stoi(port_));
  ASSERT_TRUE(server->WaitForLine("現在 3 台接続されています"));
  CloseWithReset(c);
  ASSERT_TRUE(server->WaitForLine("現在 2 台接続されています"));

  server->Signal(SIGTERM);
  EXPECT_TRUE(SeesClose(a));
  EXPECT_TRUE(SeesClose(b));
  EXPECT_EQ(server->WaitForExit(), 0) << server->Err();
  ::close(a);
  ::close(b);
}

TEST_F(ServerSystemTest, SigintEndsWithZero) {
  auto server = StartServer();
  ASSERT_TRUE(server->WaitForLine(Listening())) << server->Err();
  server->Signal(SIGINT);
  EXPECT_EQ(server->WaitForExit(), 0) << server->Err();
}

TEST_F(ServerSystemTest, TellsTheServiceManagerOnceListening) {
  const std::string path = (folder_ / "notify").string();
  const int manager = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof(address.sun_path) - 1);
  ASSERT_EQ(
      ::bind(manager, reinterpret_cast<sockaddr*>(&address), sizeof(address)),
      0);
  ::setenv("NOTIFY_SOCKET", path.c_str(), 1);
  auto server = StartServer();
  ::unsetenv("NOTIFY_SOCKET");
  timeval timeout{10, 0};
  ::setsockopt(manager, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  char buffer[512];
  const ssize_t n = ::recv(manager, buffer, sizeof(buffer), 0);
  ASSERT_GT(n, 0);
  const std::string state(buffer, static_cast<std::size_t>(n));
  EXPECT_TRUE(state.starts_with("READY=1\nSTATUS=")) << state;
  EXPECT_TRUE(state.ends_with(Listening())) << state;
  // Listening already: a client is taken at once.
  const int peer = ConnectLoopback(std::stoi(port_));
  EXPECT_TRUE(server->WaitForLine("現在 1 台接続されています"));
  ::close(peer);
  ::close(manager);
}

TEST_F(ServerSystemTest, SecondServerOnTheSamePortFailsClearly) {
  auto first = StartServer();
  ASSERT_TRUE(first->WaitForLine(Listening())) << first->Err();
  auto second = StartServer();
  const std::optional<int> status = second->WaitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  EXPECT_NE(second->Err().find("サーバーエラーです"), std::string::npos)
      << second->Err();
  EXPECT_NE(second->Err().find("Address already in use"), std::string::npos)
      << second->Err();
  // The first one is unharmed.
  const int peer = ConnectLoopback(std::stoi(port_));
  EXPECT_TRUE(first->WaitForLine("現在 1 台接続されています"));
  ::close(peer);
}

}  // namespace
}  // namespace velta
