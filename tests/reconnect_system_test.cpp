// Clients that outlive their server: the real veltsrv --headless is stopped
// and started again, or started only after the clients, and the client
// programs (velta_test_client, each a process of its own) log in again by
// themselves, staying read-only while no server takes their changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "net/local_addresses.h"
#include "net/testing/net_test_support.h"
#include "schedule/cp932.h"
#include "schedule/test_support.h"
#include "server/headless_runner.h"
#include "tests/child_process.h"
#include "tests/test_client_process.h"

namespace velta {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::velta::testing::ChildProcess;
using ::velta::testing::ReadBytes;
using ::velta::testing::TempFolder;
using ::velta::testing::UnusedPort;
using ::velta::testing::WriteBytes;
using Lines = std::vector<std::string>;

constexpr char kNotConnected[] =
    "status サーバーに接続していません — 再接続しています";

// A client without its own address in the settings, with a telegram port
// of its own so that two can run on one machine.
class Client : public ::velta::testing::TestClientProcess {
 public:
  Client(const fs::path& shared, const std::string& port,
         const std::string& name)
      : TestClientProcess(
            shared, port, name,
            {false, {"--telegram-port", std::to_string(UnusedPort())}}) {}
};

class ReconnectSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(shared_ / "velta.lst", EncodeCp932("9,22,山田年休\r\n"));
    WriteBytes(shared_ / "user.dat", EncodeCp932("山田\r\n佐藤\r\n"));
    WriteBytes(shared_ / "addr.dat", "pc01\r\n127.0.0.1\r\n");
  }
  ::testing::AssertionResult StartServer() {
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{VELTSRV_PATH, "--headless", port_},
        shared_.path());
    // After the status, the addresses clients should use, not loopback.
    if (server_->WaitForLine("  port: " + port_ + " 番で待機中です") &&
        server_->WaitForLine("  " +
                             ClientAddressesText(ReachableLocalAddresses()))) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << server_->Err();
  }
  void StopServer() {
    server_->Signal(SIGTERM);
    EXPECT_EQ(server_->WaitForExit(), 0) << server_->Err();
    server_.reset();
  }
  // The client says it is not connected, and refuses changes.
  static void ExpectReadOnly(Client& client) {
    const Lines dump = client.Ask("wait-for " + std::string(kNotConnected));
    ASSERT_EQ(dump.back(), "ok") << ::testing::PrintToString(dump);
    const Lines state = client.Ask("connection");
    EXPECT_THAT(state,
                Contains(AllOf(StartsWith("title "),
                               HasSubstr("サーバーに接続していません"))));
    EXPECT_THAT(state, Contains("modify off"));
  }

  TempFolder shared_;
  const std::string port_ = std::to_string(UnusedPort());
  std::unique_ptr<ChildProcess> server_;
};

TEST_F(ReconnectSystemTest, ClientsRideOutAServerRestart) {
  ASSERT_TRUE(StartServer());
  Client a(shared_.path(), port_, "佐藤");
  Client b(shared_.path(), port_, "山田");
  ASSERT_TRUE(a.Do("wait-login"));
  ASSERT_TRUE(b.Do("wait-login"));
  ASSERT_TRUE(server_->WaitForLine("現在 2 台接続されています"));

  StopServer();
  for (Client* client : {&a, &b}) ExpectReadOnly(*client);

  ASSERT_TRUE(StartServer());
  for (Client* client : {&a, &b}) {
    ASSERT_TRUE(client->Do("wait-login"));
    const Lines dump = client->Ask("dump");
    EXPECT_THAT(dump, Contains(AllOf(StartsWith("status 再接続しました: "),
                                     HasSubstr("のサーバーに"))));
    EXPECT_THAT(client->Ask("connection"), Contains("modify on"));
  }
  ASSERT_TRUE(server_->WaitForLine("現在 2 台接続されています"));

  // A change after the restart reaches the other client.
  ASSERT_TRUE(a.Do("goto 2026 9 1"));
  ASSERT_TRUE(a.Do("add 9 24 佐藤 年休"));
  ASSERT_TRUE(b.Do("goto 2026 9 24"));
  ASSERT_TRUE(b.Do("wait-for week 9,24,佐藤年休"));
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"),
            EncodeCp932("9,22,山田年休\r\n9,24,佐藤年休\r\n"));
  for (Client* client : {&a, &b}) {
    EXPECT_THAT(client->Ask("dump"),
                ::testing::Not(Contains(StartsWith("box "))));
    EXPECT_TRUE(client->Do("quit"));
    EXPECT_EQ(client->Process().WaitForExit(), 0) << client->Process().Err();
  }
}

TEST_F(ReconnectSystemTest, AClientStartedWithoutServerLogsInWhenItAppears) {
  Client a(shared_.path(), port_, "佐藤");
  ExpectReadOnly(a);
  // The views stay readable.
  ASSERT_TRUE(a.Do("goto 2026 9 22"));
  EXPECT_TRUE(a.Do("wait-for week 9,22,山田年休"));

  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(a.Do("wait-login"));
  ASSERT_TRUE(a.Do("goto 2026 9 1"));
  ASSERT_TRUE(a.Do("add 9 24 佐藤 年休"));
  ASSERT_TRUE(a.Do("wait-for week 9,24,佐藤年休"));
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"),
            EncodeCp932("9,22,山田年休\r\n9,24,佐藤年休\r\n"));
  EXPECT_TRUE(a.Do("quit"));
  EXPECT_EQ(a.Process().WaitForExit(), 0) << a.Process().Err();
}

}  // namespace
}  // namespace velta
