// The whole road of an entry: the real veltsrv --headless and two client
// programs, each a process of its own with its own settings and runtime
// folder, on one shared folder. The clients are driven through the windows
// by velta_test_client's line commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "net/testing/net_test_support.h"
#include "schedule/cp932.h"
#include "schedule/test_support.h"
#include "tests/child_process.h"
#include "tests/test_client_process.h"

namespace velta {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using ::velta::testing::ChildProcess;
using ::velta::testing::ReadBytes;
using ::velta::testing::TempFolder;
using ::velta::testing::UnusedPort;
using ::velta::testing::WriteBytes;
using Lines = std::vector<std::string>;

using ClientProcess = ::velta::testing::TestClientProcess;

// A shared folder with two lines and three members, and the real server
// listening for it.
class ClientSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(shared_ / "velta.lst",
               EncodeCp932("9,22,山田年休\r\n9,30,佐藤出張\r\n"));
    WriteBytes(shared_ / "user.dat", EncodeCp932("山田\r\n佐藤\r\n鈴木\r\n"));
    WriteBytes(shared_ / "addr.dat", "pc01\r\n127.0.0.1\r\npc03\r\n");
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{VELTSRV_PATH, "--headless", port_, "総務"},
        shared_.path());
    ASSERT_TRUE(server_->WaitForLine("  port: " + port_ + " 番で待機中です"))
        << server_->Err();
  }

  TempFolder shared_;
  const std::string port_ = std::to_string(UnusedPort());
  // Declared after `shared_`, so ended before the folder goes.
  std::unique_ptr<ChildProcess> server_;
};

TEST_F(ClientSystemTest, EntryAndChangeTravelThroughTheRealServer) {
  ClientProcess a(shared_.path(), port_, "佐藤");
  ClientProcess b(shared_.path(), port_, "山田");
  ASSERT_TRUE(a.Do("wait-login"));
  ASSERT_TRUE(b.Do("wait-login"));
  ASSERT_TRUE(server_->WaitForLine("現在 2 台接続されています"));

  // A double-clicks 24 September, picks 佐藤, "年休" and "反映".
  ASSERT_TRUE(a.Do("goto 2026 9 1"));
  ASSERT_TRUE(a.Do("add 9 24 佐藤 年休"));
  ASSERT_TRUE(b.Do("goto 2026 9 24"));
  ASSERT_TRUE(b.Do("wait-for week 9,24,佐藤年休"));
  Lines dump = b.Ask("wait-for day 9,24,佐藤年休");
  EXPECT_THAT(dump, Contains("week 9,24,佐藤年休"));
  EXPECT_THAT(dump, Contains("day 9,24,佐藤年休"));
  EXPECT_THAT(dump, Contains("date 2026 9 24"));
  EXPECT_THAT(dump,
              Contains(AllOf(StartsWith("daytext "), HasSubstr("佐藤年休"))));
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"),
            EncodeCp932("9,22,山田年休\r\n9,24,佐藤年休\r\n9,30,佐藤出張\r\n"));

  // A changes the line in 修正画面; B's views follow.
  ASSERT_TRUE(a.Do("modify 9 24 0 9,24,佐藤午前出張"));
  dump = b.Ask("wait-for day 9,24,佐藤午前出張");
  EXPECT_THAT(dump, Contains("week 9,24,佐藤午前出張"));
  EXPECT_THAT(dump, Contains("day 9,24,佐藤午前出張"));
  EXPECT_THAT(dump, Not(Contains("week 9,24,佐藤年休")));
  EXPECT_EQ(
      ReadBytes(shared_ / "velta.lst"),
      EncodeCp932("9,22,山田年休\r\n9,24,佐藤午前出張\r\n9,30,佐藤出張\r\n"));

  // Nobody saw a message box on the way.
  for (ClientProcess* client : {&a, &b}) {
    const Lines last = client->Ask("dump");
    EXPECT_THAT(last, Not(Contains(StartsWith("box "))));
    EXPECT_TRUE(client->Do("quit"));
    EXPECT_EQ(client->Process().WaitForExit(), 0) << client->Process().Err();
  }
  server_->Signal(SIGTERM);
  EXPECT_EQ(server_->WaitForExit(), 0) << server_->Err();
}

}  // namespace
}  // namespace velta
