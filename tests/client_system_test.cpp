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

bool IsAnswer(const std::string& line) {
  return line == "ok" || line.starts_with("error ");
}

// One client program with its own settings (member `name`, server on
// `port`) and runtime folder.
class ClientProcess {
 public:
  ClientProcess(const fs::path& shared, const std::string& port,
                const std::string& name) {
    fs::create_directories(config_.path() / "PelmotApp");
    std::ofstream(config_.path() / "PelmotApp" / "velta.ini")
        << "[svrname]\nsvrname=127.0.0.1\n\n[svrport]\nsvrport=" << port
        << "\n\n[usename]\nusename=" << name
        << "\n\n[useaddr]\nuseaddr=127.0.0.1\n";
    ::chmod(runtime_.path().c_str(), 0700);
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{VELTA_TEST_CLIENT_PATH, "--dir",
                                 shared.string()},
        shared,
        ChildProcess::Environment{{"XDG_CONFIG_HOME", config_.path().string()},
                                  {"XDG_RUNTIME_DIR", runtime_.path().string()},
                                  {"QT_QPA_PLATFORM", "offscreen"}});
  }

  // Sends `command` and returns the answer's lines, the last one "ok" or
  // "error …"; a single "no answer" when none came in time.
  Lines Ask(const std::string& command) {
    if (!process_->WriteLine(command)) return {"no answer (input closed)"};
    std::optional<Lines> lines = process_->LinesUntil(IsAnswer, 20000);
    if (!lines) return {"no answer: " + process_->Err()};
    return *lines;
  }
  // Sends `command`; true when it succeeded.
  ::testing::AssertionResult Do(const std::string& command) {
    const Lines answer = Ask(command);
    if (answer.back() == "ok") return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << command << ": " << ::testing::PrintToString(answer);
  }
  ChildProcess& Process() { return *process_; }

 private:
  TempFolder config_;
  TempFolder runtime_;
  std::unique_ptr<ChildProcess> process_;
};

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
