// The journal against the real programs: veltsrv --headless journals every
// change, and veltactl history, undo and restore read that journal and send
// their changes to the running server; a journal the server cannot use
// stops every change; the server's tidying of past months is one undoable
// change; a real client's change names its member and road, and the client
// reads the history over the wire.
#include <errno.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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
#include "schedule/list_collator.h"
#include "schedule/list_sort.h"
#include "schedule/test_support.h"
#include "tests/child_process.h"
#include "tests/protocol_peer.h"
#include "tests/test_client_process.h"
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
using ::velta::testing::TestClientProcess;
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

  // veltsrv with `more` arguments, started through `launcher` (a program
  // and its arguments that end by running the rest) when one is given.
  void StartServer(std::vector<std::string> more = {},
                   std::vector<std::string> launcher = {}) {
    std::vector<std::string> argv = launcher;
    argv.insert(argv.end(), {VELTSRV_PATH, "--headless", port_});
    argv.insert(argv.end(), more.begin(), more.end());
    server_ = std::make_unique<ChildProcess>(argv, shared_.path());
    ASSERT_TRUE(server_->WaitForLine("  port: " + port_ + " 番で待機中です"))
        << server_->Err();
  }
  // Ends the server; what it wrote on standard error.
  std::string StopServer() {
    server_->Signal(SIGTERM);
    EXPECT_EQ(server_->WaitForExit(), 0) << server_->Err();
    const std::string err = server_->Err();
    server_.reset();
    return err;
  }
  void TearDown() override {
    if (server_) StopServer();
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
    arguments.insert(arguments.begin(), tool_launcher_.begin(),
                     tool_launcher_.end());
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
  // What veltactl is started through (a program and its arguments that end
  // by running the rest); none when empty.
  std::vector<std::string> tool_launcher_;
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

// The line a member sends while the journal is unusable, and again after.
constexpr char kEnteredLine[] = "9,2,佐藤年休";

enum class Spoiled { kGarbage, kDirectory, kNewerVersion, kFullDisk };

struct BadJournal {
  const char* name;
  Spoiled spoiled;
  // What stderr says after "変更履歴 PATH ".
  std::string says;
};
void PrintTo(const BadJournal& bad, std::ostream* out) { *out << bad.name; }

constexpr char kRefusesChanges[] =
    "。変更を記録できないため、予定表の変更を受け付けません";

// The first program called `name` on PATH; empty when there is none.
std::string OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/sbin:/usr/bin:/sbin:/bin";
  for (std::size_t start = 0;;) {
    const std::size_t colon = folders.find(':', start);
    const fs::path program =
        fs::path(folders.substr(start, colon - start)) / name;
    if (::access(program.c_str(), X_OK) == 0) return program.string();
    if (colon == std::string::npos) return {};
    start = colon + 1;
  }
}

// Sets the format number of the SQLite file `path` as a version would.
void SetUserVersion(const fs::path& path, int version) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql = "PRAGMA user_version=" + std::to_string(version);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class BadJournalTest : public JournalSystemTest,
                       public ::testing::WithParamInterface<BadJournal> {
 protected:
  // Starts veltsrv with its journal on a small tmpfs mounted on `mount` in
  // a mount namespace of its own; skips when that cannot be.
  void StartServerOnTmpfs(const fs::path& mount) {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "a full disk needs root: the tmpfs under the journal is "
                      "mounted in a mount namespace of the test's own";
    }
    const std::string unshare = OnPath("unshare");
    if (unshare.empty()) GTEST_SKIP() << "unshare is not installed";
    const std::vector<std::string> launcher{
        unshare,
        "-m",
        "sh",
        "-c",
        "mount -t tmpfs -o size=1m tmpfs \"$0\" && exec \"$@\"",
        mount.string()};
    {
      std::vector<std::string> probe = launcher;
      probe.push_back("true");
      ChildProcess tried(probe, shared_.path());
      if (tried.WaitForExit(10000) != 0) {
        GTEST_SKIP() << "no tmpfs in a mount namespace of our own: "
                     << tried.Err();
      }
    }
    const std::string nsenter = OnPath("nsenter");
    if (nsenter.empty()) GTEST_SKIP() << "nsenter is not installed";
    StartServer({"--journal", (mount / "velta.journal").string()}, launcher);
    // veltactl reads the journal where the server sees it. (SQLite resolves
    // the link /proc/PID/root to "/", so that path will not do.)
    tool_launcher_ = {nsenter, "-t", std::to_string(server_->Pid()), "-m"};
  }
  // `mount` as the test sees it in the server's mount namespace.
  fs::path SeenByServer(const fs::path& mount) {
    return fs::path("/proc") / std::to_string(server_->Pid()) / "root" /
           mount.relative_path();
  }
};

// The server cannot use its journal: it says why, takes no change (the
// sender gets \0F, velta.lst stays as it was, nobody is told of a new list)
// and takes changes again once the journal is mended.
TEST_P(BadJournalTest, NoChangeIsTakenUntilTheJournalIsMended) {
  const BadJournal& bad = GetParam();
  TempFolder elsewhere;
  fs::path journal = elsewhere / "office.journal";
  fs::path mended_by;  // the file whose removal mends the journal
  WriteList({"9,1,山田出張"});
  switch (bad.spoiled) {
    case Spoiled::kGarbage: {
      std::string garbage;
      while (garbage.size() < 4096) garbage += "これは変更履歴ではありません\n";
      WriteBytes(journal, garbage);
      mended_by = journal;
      StartServer({"--journal", journal.string()});
      break;
    }
    case Spoiled::kDirectory:
      fs::create_directory(journal);
      mended_by = journal;
      StartServer({"--journal", journal.string()});
      break;
    case Spoiled::kNewerVersion:
      StartServer({"--journal", journal.string()});
      ASSERT_EQ(Send(ListChange::Add(EncodeCp932("9,3,山田年休"))),
                kTakenFrame);
      StopServer();
      SetUserVersion(journal, 2);
      StartServer({"--journal", journal.string()});
      break;
    case Spoiled::kFullDisk: {
      const fs::path mount = elsewhere.path();
      journal = mount / "velta.journal";
      StartServerOnTmpfs(mount);
      if (IsSkipped() || HasFatalFailure()) return;
      // Fill the disk after the start, which made the journal.
      mended_by = SeenByServer(mount) / "filler";
      const int fd = ::open(mended_by.c_str(), O_WRONLY | O_CREAT, 0600);
      ASSERT_GE(fd, 0) << mended_by;
      const std::string block(65536, 'x');
      while (::write(fd, block.data(), block.size()) > 0) {
      }
      const int full = errno;
      ::close(fd);
      ASSERT_EQ(full, ENOSPC);
      break;
    }
  }
  ASSERT_FALSE(HasFatalFailure());
  const std::string list = ReadBytes(shared_ / "velta.lst");
  const bool file =
      bad.spoiled != Spoiled::kFullDisk && fs::is_regular_file(journal);
  const std::string journal_bytes = file ? ReadBytes(journal) : "";
  const std::size_t changes_before =
      bad.spoiled == Spoiled::kNewerVersion ? 1 : 0;

  ProtocolPeer watcher(std::stoi(port_));
  ASSERT_FALSE(watcher.Greeting().empty());
  watcher.Send(std::string(kClientHello));
  const std::optional<ServerFrame> hello = watcher.NextFrame();
  ASSERT_TRUE(hello && hello->kind == kHelloTakenFrame);

  EXPECT_EQ(Send(ListChange::Add(EncodeCp932(kEnteredLine))), kFailedFrame);
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), list);
  if (file) {
    EXPECT_EQ(ReadBytes(journal), journal_bytes);  // left for mending
  }

  // Mended: taken, journaled and published once.
  if (bad.spoiled == Spoiled::kNewerVersion) {
    SetUserVersion(journal, 1);
  } else {
    fs::remove(mended_by);
  }
  ASSERT_EQ(Send(ListChange::Add(EncodeCp932(kEnteredLine))), kTakenFrame);
  EXPECT_THAT(ListLines(), ::testing::Contains(kEnteredLine));
  std::vector<Entry> history = History({"--journal", journal.string()});
  ASSERT_EQ(history.size(), changes_before + 1);
  EXPECT_EQ(history[0].content, std::string("＋") + kEnteredLine);
  const std::optional<ServerFrame> published = watcher.NextFrame();
  ASSERT_TRUE(published);
  EXPECT_EQ(published->kind, kPublishedFrame);
  EXPECT_FALSE(watcher.NextFrame(300)) << "published twice";
  EXPECT_EQ(watcher.OtherBytes(), 0u);

  EXPECT_THAT(StopServer(),
              HasSubstr("変更履歴 " + journal.string() + " " + bad.says));
}

INSTANTIATE_TEST_SUITE_P(
    , BadJournalTest,
    ::testing::Values(
        BadJournal{"Garbage", Spoiled::kGarbage,
                   std::string("を読めません（データベースではないか、"
                               "壊れています）") +
                       kRefusesChanges},
        BadJournal{"Directory", Spoiled::kDirectory,
                   std::string("を開けません（読み書きする権限がないか、"
                               "開けないファイルです）") +
                       kRefusesChanges},
        BadJournal{"NewerVersion", Spoiled::kNewerVersion,
                   std::string("はこれより新しい版の veltsrv が作ったもの"
                               "です。この版では読み書きできません（新しい版"
                               "をお使いください）") +
                       kRefusesChanges},
        BadJournal{"FullDisk", Spoiled::kFullDisk,
                   "に書き込めません（ディスクがいっぱいです）"}),
    [](const ::testing::TestParamInfo<BadJournal>& info) {
      return std::string(info.param.name);
    });

// The month of the year `back` months before this one, local time.
int MonthBack(int back) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return ((local.tm_mon - back) % 12 + 12) % 12 + 1;
}

TEST_F(JournalSystemTest, TidyRemovesTheDueMonthOnceAsOneUndoableChange) {
  // Keeping one past month, the month two back is due; the one before it
  // stays on a first run, which removes only the month due.
  const std::string older = std::to_string(MonthBack(3));
  const std::string due = std::to_string(MonthBack(2));
  const std::string kept = std::to_string(MonthBack(1));
  const std::string current = std::to_string(MonthBack(0));
  LineList lines;
  for (const std::string& line :
       {older + ",5,古い予定", due + ",3,佐藤年休", due + ",20,山田出張",
        kept + ",8,鈴木年休", current + ",1,田中出張"}) {
    lines.push_back(EncodeCp932(line));
  }
  ListCollator collator;
  lines = SortListLines(lines, collator);
  Lines sorted;
  for (const std::string& line : lines) sorted.push_back(DecodeCp932(line));
  WriteList(sorted);
  const std::string before = ReadBytes(shared_ / "velta.lst");
  Lines left;
  for (const std::string& line : sorted) {
    if (!line.starts_with(due + ",")) left.push_back(line);
  }

  StartServer({"--keep-past-months", "1"});
  EXPECT_EQ(ListLines(), left);
  std::vector<Entry> history = History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].road, "整理");
  EXPECT_EQ(history[0].address, "");
  EXPECT_EQ(history[0].content,
            "－" + due + ",3,佐藤年休 / －" + due + ",20,山田出張");

  const ToolRun undo = Veltactl({"undo", history[0].id});
  ASSERT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), before);

  // The month is tidied once: a new start leaves the lines brought back.
  StopServer();
  StartServer({"--keep-past-months", "1"});
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), before);
  history = History();
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].road, "veltactl");
}

TEST_F(JournalSystemTest, AClientsEntryNamesItsMemberAndRoadAndItReadsIt) {
  WriteBytes(shared_ / "user.dat", EncodeCp932("佐藤\r\n山田\r\n"));
  WriteBytes(shared_ / "addr.dat", "127.0.0.1\r\npc-yamada\r\n");
  WriteList({"9,1,山田出張"});
  StartServer();

  // 佐藤 (the member of the settings) enters a line for 山田.
  TestClientProcess client(shared_.path(), port_, "佐藤");
  ASSERT_TRUE(client.Do("wait-login"));
  ASSERT_TRUE(client.Do("goto 2026 9 1"));
  ASSERT_TRUE(client.Do("add 9 24 山田 年休"));
  ASSERT_TRUE(client.Do("wait-week 9,24,山田年休"));

  const std::vector<Entry> history = History();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].member, "佐藤");
  EXPECT_EQ(history[0].road, "入力画面");
  EXPECT_EQ(history[0].address, "127.0.0.1");
  EXPECT_EQ(history[0].content, "＋9,24,山田年休");

  EXPECT_THAT(client.Ask("history 10"),
              ElementsAre("change\t" + history[0].id +
                              "\t佐藤\t入力画面\t"
                              "127.0.0.1",
                          "added 9,24,山田年休", "ok"));
  EXPECT_TRUE(client.Do("quit"));
  EXPECT_EQ(client.Process().WaitForExit(), 0) << client.Process().Err();
}

}  // namespace
}  // namespace velta
