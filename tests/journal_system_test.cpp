// The administrator's journal commands against the real programs: veltsrv
// --headless journals every change, and veltactl history, undo and restore
// read that journal and send their changes to the running server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/testing/net_test_support.h"
#include "schedule/cp932.h"
#include "schedule/line_list.h"
#include "schedule/list_change.h"
#include "schedule/test_support.h"
#include "tests/child_process.h"
#include "tests/protocol_peer.h"
#include "trust/folder_key.h"

namespace velta {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::velta::testing::ChildProcess;
using ::velta::testing::ProtocolPeer;
using ::velta::testing::ReadBytes;
using ::velta::testing::TempFolder;
using ::velta::testing::UnusedPort;
using ::velta::testing::WriteBytes;
using Lines = std::vector<std::string>;

struct ToolRun {
  std::optional<int> status;
  Lines out;
  std::string err;
};

// One change of `veltactl history`, its fields.
struct Entry {
  std::string id, time, member, road, address, content;
};

// "YYYY-MM-DD HH:MM:SS" in local time, as an administrator writes it.
std::string LocalTime(std::time_t time) {
  std::tm local{};
  ::localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

ListChange Steps(std::initializer_list<ListChange> parts) {
  ListChange change;
  for (const ListChange& part : parts) {
    change.steps.insert(change.steps.end(), part.steps.begin(),
                        part.steps.end());
  }
  return change;
}

class JournalSystemTest : public ::testing::Test {
 protected:
  // A list file as the server writes it: sorted, CR LF.
  void WriteList(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    WriteBytes(shared_ / "velta.lst", EncodeCp932(text));
  }
  Lines ListLines() {
    Lines lines;
    for (const std::string& line : SplitLines(ReadBytes(shared_ / "velta.lst")))
      lines.push_back(DecodeCp932(line));
    return lines;
  }

  void StartServer(std::vector<std::string> more = {}) {
    std::vector<std::string> argv{VELTSRV_PATH, "--headless", port_};
    argv.insert(argv.end(), more.begin(), more.end());
    server_ = std::make_unique<ChildProcess>(argv, shared_.path());
    ASSERT_TRUE(server_->WaitForLine("  port: " + port_ + " 番で待機中です"))
        << server_->Err();
  }
  void TearDown() override {
    if (!server_) return;
    server_->Signal(SIGTERM);
    EXPECT_EQ(server_->WaitForExit(), 0) << server_->Err();
  }

  // Sends `change` as a member's client does; the kind of the answer.
  char Send(const ListChange& change) {
    ProtocolPeer peer(std::stoi(port_));
    if (peer.Greeting().empty()) return 0;
    peer.Send(peer.Signed(shared_.path(), change));
    const std::optional<ServerFrame> answer = peer.NextFrame();
    return answer ? answer->kind : 0;
  }

  // veltactl run in the shared folder, the server named where it listens.
  ToolRun Veltactl(std::vector<std::string> arguments, bool to_server = true) {
    arguments.insert(arguments.begin(), VELTACTL_PATH);
    if (to_server) {
      arguments.insert(arguments.end(), {"--server", "127.0.0.1:" + port_});
    }
    ChildProcess tool(arguments, shared_.path());
    ToolRun run;
    run.status = tool.WaitForExit(30000);
    run.out = tool.OutLines();
    run.err = tool.Err();
    return run;
  }

  std::vector<Entry> History(std::vector<std::string> more = {}) {
    more.insert(more.begin(), "history");
    const ToolRun run = Veltactl(more, false);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<Entry> entries;
    for (const std::string& line : run.out) {
      std::vector<std::string> fields;
      std::size_t start = 0;
      for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos;
           start = tab + 1) {
        fields.push_back(line.substr(start, tab - start));
      }
      fields.push_back(line.substr(start));
      EXPECT_EQ(fields.size(), 6u) << line;
      fields.resize(6);
      entries.push_back(
          {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
    }
    return entries;
  }

  TempFolder shared_;
  const std::string port_ = std::to_string(UnusedPort());
  std::unique_ptr<ChildProcess> server_;
};

TEST_F(JournalSystemTest, UndoTakesBackAnEntryAndAMonthDeletion) {
  WriteList({"8,3,佐藤年休", "9,1,山田出張", "9,15,鈴木年休"});
  StartServer();
  const std::string before = ReadBytes(shared_ / "velta.lst");

  ASSERT_EQ(Send(ListChange::Add(EncodeCp932("9,24,佐藤年休"))), kTakenFrame);
  std::vector<Entry> history = History();
  ASSERT_EQ(history.size(), 1u);
  const Entry entry = history[0];
  EXPECT_THAT(
      entry.time,
      MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
  EXPECT_EQ(entry.road, "test");  // the road the test's peer names
  EXPECT_EQ(entry.address, "127.0.0.1");
  EXPECT_EQ(entry.content, "＋9,24,佐藤年休");

  ToolRun undo = Veltactl({"undo", entry.id});
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_THAT(undo.out,
              ElementsAre(HasSubstr("変更 " + entry.id), "  －9,24,佐藤年休"));
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), before);
  history = History({"--limit", "1"});
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].road, "veltactl");
  EXPECT_FALSE(history[0].member.empty());  // who ran veltactl
  EXPECT_EQ(history[0].content, "－9,24,佐藤年休");

  // September deleted, then back: every line of it.
  ASSERT_EQ(Send(ListChange::DeleteMonth(9)), kTakenFrame);
  ASSERT_EQ(ListLines(), Lines{"8,3,佐藤年休"});
  const std::string deletion = History({"--limit", "1"}).at(0).id;
  undo = Veltactl({"undo", deletion});
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), before);

  // Once more: nothing is left to undo, and nothing is sent.
  undo = Veltactl({"undo", deletion});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_THAT(undo.out, ElementsAre(HasSubstr("すでに元に戻っています")));
  EXPECT_EQ(History().size(), 4u);

  undo = Veltactl({"undo", "999"});
  EXPECT_EQ(undo.status, 1);
  EXPECT_THAT(undo.err, HasSubstr("変更 999 は変更履歴にありません"));
}

TEST_F(JournalSystemTest, UndoOfLinesChangedSinceRestoresTheRestAndNamesThem) {
  WriteList({"9,1,山田出張"});
  StartServer();
  ASSERT_EQ(Send(Steps({ListChange::Add(EncodeCp932("9,3,佐藤年休")),
                        ListChange::Add(EncodeCp932("9,10,山田出張"))})),
            kTakenFrame);
  const std::string both = History().at(0).id;
  // Someone changes one of the two lines afterwards.
  ASSERT_EQ(Send(Steps({ListChange::Remove(EncodeCp932("9,3,佐藤年休")),
                        ListChange::Add(EncodeCp932("9,3,佐藤午前休"))})),
            kTakenFrame);

  ToolRun undo = Veltactl({"undo", both});
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_THAT(undo.out,
              ElementsAre(HasSubstr("を元に戻しました"), "  －9,10,山田出張"));
  EXPECT_THAT(undo.err,
              HasSubstr("次の行はその後変更されているため戻せませんでした: "
                        "9,3,佐藤年休"));
  EXPECT_EQ(ListLines(), (Lines{"9,1,山田出張", "9,3,佐藤午前休"}));

  // Now nothing of it can be undone: said, and nothing sent.
  const std::size_t changes = History().size();
  undo = Veltactl({"undo", both});
  EXPECT_EQ(undo.status, 1);
  EXPECT_THAT(undo.err, HasSubstr("9,3,佐藤年休 / 9,10,山田出張"));
  EXPECT_THAT(undo.err, HasSubstr("何も送りませんでした"));
  EXPECT_EQ(History().size(), changes);
  EXPECT_EQ(ListLines(), (Lines{"9,1,山田出張", "9,3,佐藤午前休"}));
}

TEST_F(JournalSystemTest, RestoreBringsBackTheListOfAnEarlierMoment) {
  // The journal lives elsewhere; veltactl is told so as veltsrv is.
  TempFolder elsewhere;
  const std::string journal = (elsewhere / "office.journal").string();
  WriteList({"9,1,山田出張"});
  StartServer({"--journal", journal});
  ASSERT_EQ(Send(ListChange::Add(EncodeCp932("9,2,佐藤年休"))), kTakenFrame);
  const std::string before = ReadBytes(shared_ / "velta.lst");
  // Journal times are whole seconds: the moment to go back to is after
  // the entry's second and before the replacement's.
  const std::time_t moment = std::time(nullptr);
  while (std::time(nullptr) <= moment) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(Send(ListChange::ReplaceAll(
                {EncodeCp932("10,1,別の予定"), EncodeCp932("10,2,別の予定")})),
            kTakenFrame);
  ASSERT_EQ(ListLines(), (Lines{"10,1,別の予定", "10,2,別の予定"}));

  ToolRun restore = Veltactl({"restore", "--at", LocalTime(moment)});
  EXPECT_EQ(restore.status, 1);  // not the default journal
  EXPECT_THAT(restore.err, HasSubstr("velta.journal がありません"));

  const std::vector<Entry> history = History({"--journal", journal});
  ASSERT_EQ(history.size(), 2u);
  const std::string beginning = history[1].time;
  restore =
      Veltactl({"restore", "--at", "2000-01-01 00:00", "--journal", journal});
  EXPECT_EQ(restore.status, 1);
  EXPECT_THAT(restore.err, HasSubstr(beginning + " 以降の状態です"));

  restore =
      Veltactl({"restore", "--at", LocalTime(moment), "--journal", journal});
  ASSERT_EQ(restore.status, 0) << restore.err;
  EXPECT_THAT(restore.out, ElementsAre(HasSubstr("予定表は 2 行になりました")));
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), before);
  EXPECT_EQ(History({"--journal", journal}).at(0).road, "veltactl");

  restore =
      Veltactl({"restore", "--at", LocalTime(moment), "--journal", journal});
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_THAT(restore.out, ElementsAre(HasSubstr("すでに")));
  EXPECT_EQ(History({"--journal", journal}).size(), 3u);
}

TEST_F(JournalSystemTest, RefusedOrUnsentChangesLeaveTheListAsItWas) {
  WriteList({"9,1,山田出張"});
  StartServer();
  ASSERT_EQ(Send(ListChange::Add(EncodeCp932("9,2,佐藤年休"))), kTakenFrame);
  const std::string id = History().at(0).id;
  const std::string before = ReadBytes(shared_ / "velta.lst");
  const std::string journal = (shared_ / "velta.journal").string();

  // A folder whose key is not the server's.
  TempFolder stranger;
  WriteBytes(stranger / "velta.lst", before);
  CreateFolderKey(stranger.path());
  ToolRun undo = Veltactl(
      {"undo", id, "--state", stranger.path().string(), "--journal", journal});
  EXPECT_EQ(undo.status, 1);
  EXPECT_THAT(undo.err, HasSubstr("受け付けられませんでした"));
  EXPECT_THAT(undo.err, HasSubstr("鍵が合いません"));

  fs::remove(stranger / "velta.key");
  undo = Veltactl(
      {"undo", id, "--state", stranger.path().string(), "--journal", journal});
  EXPECT_EQ(undo.status, 1);
  EXPECT_THAT(undo.err, HasSubstr("velta.key がありません"));

  // No server where veltactl looks.
  const std::string nowhere = "127.0.0.1:" + std::to_string(UnusedPort());
  undo = Veltactl({"undo", id, "--server", nowhere}, false);
  EXPECT_EQ(undo.status, 1);
  EXPECT_THAT(undo.err, HasSubstr("に接続できません"));

  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), before);
  EXPECT_EQ(History().size(), 1u);
}

}  // namespace
}  // namespace velta
