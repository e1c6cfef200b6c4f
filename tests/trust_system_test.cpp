// Only holders of the shared folder's key change the list, and every client
// stays current: the real veltsrv --headless, real velta_test_client
// programs and raw connections that speak the protocol byte by byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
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
#include "tests/test_client_process.h"
#include "server/journal/journal.h"
#include "trust/folder_key.h"

namespace velta {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::velta::testing::AcceptBlocking;
using ::velta::testing::ChildProcess;
using ::velta::testing::IsAnswer;
using ::velta::testing::ListenLoopback;
using ::velta::testing::ProtocolPeer;
using ::velta::testing::ReadBytes;
using ::velta::testing::TempFolder;
using ::velta::testing::UnusedPort;
using ::velta::testing::WriteBytes;
using Member = ::velta::testing::TestClientProcess;
using Lines = std::vector<std::string>;

// Steps until `done` holds (a minute at most).
bool WaitUntil(const std::function<bool()>& done, int deadline_ms = 60000) {
  for (int waited = 0; waited < deadline_ms; waited += 20) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// How often `line` (UTF-8) is in the list file.
int Count(const fs::path& list, const std::string& line) {
  const LineList lines = SplitLines(ReadBytes(list));
  return static_cast<int>(
      std::count(lines.begin(), lines.end(), EncodeCp932(line)));
}

class TrustSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(shared_ / "user.dat", EncodeCp932("佐藤\r\n山田\r\n鈴木\r\n"));
    WriteBytes(shared_ / "addr.dat", "127.0.0.1\r\n127.0.0.1\r\n127.0.0.1\r\n");
  }

  void WriteList(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    WriteBytes(shared_ / "velta.lst", EncodeCp932(text));
  }

  void StartServer() {
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{VELTSRV_PATH, "--headless", port_},
        shared_.path());
    ASSERT_TRUE(server_->WaitForLine("  port: " + port_ + " 番で待機中です"))
        << server_->Err();
  }

  std::unique_ptr<Member> StartMember(const std::string& name,
                                      const fs::path& folder) {
    auto member = std::make_unique<Member>(folder, port_, name);
    EXPECT_TRUE(member->Do("wait-login"));
    EXPECT_TRUE(member->Do("goto 2026 9 1"));
    return member;
  }

  // The lines of `member`'s dump.
  static Lines Dump(Member& member, const std::string& command = "dump") {
    EXPECT_TRUE(member.Process().WriteLine(command));
    std::optional<Lines> lines = member.Process().LinesUntil(IsAnswer, 30000);
    return lines ? *lines : Lines{"no answer"};
  }

  // Every change of `member` arrived and no box said otherwise; then it
  // ends.
  static void EndMember(Member& member) {
    // Its last change may be on its way to its views still.
    EXPECT_TRUE(WaitUntil(
        [&] {
          const Lines pending = Dump(member, "pending");
          return std::find(pending.begin(), pending.end(), "pending 0") !=
                 pending.end();
        },
        15000));
    for (const std::string& line : Dump(member)) {
      EXPECT_THAT(line, Not(HasSubstr("受け付けられませんでした")));
      EXPECT_THAT(line, Not(HasSubstr("届いたことを確認できません")));
    }
    EXPECT_TRUE(member.Do("quit"));
    EXPECT_EQ(member.Process().WaitForExit(), 0) << member.Process().Err();
  }

  void StopServer() {
    server_->Signal(SIGTERM);
    EXPECT_EQ(server_->WaitForExit(), 0) << server_->Err();
  }

  TempFolder shared_;
  std::string port_ = std::to_string(UnusedPort());
  std::unique_ptr<ChildProcess> server_;
};

// A free port below the kernel's range of ephemeral ports: a server that is
// started again and again on it never finds it taken by another test's
// connection or by a port another test was given in the meantime.
std::string PortOutsideEphemeralRange() {
  for (int tries = 0; tries < 200; ++tries) {
    const int port = 20000 + (::getpid() * 7 + tries * 131) % 10000;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address),
                             sizeof address) == 0;
    ::close(fd);
    if (free) return std::to_string(port);
  }
  return std::to_string(UnusedPort());
}

TEST_F(TrustSystemTest, StrangersCannotChangeTheListAndRecordedNoticesFail) {
  WriteList({"8,3,佐藤年休", "9,1,山田出張"});
  StartServer();
  const std::string before = ReadBytes(shared_ / "velta.lst");

  // A raw connection without the key: no step kind gets through.
  ProtocolPeer stranger(std::stoi(port_));
  ASSERT_FALSE(stranger.Greeting().empty());
  for (const std::string body :
       {EncodeCp932("+9,2,社長\r\n"), EncodeCp932("-9,1,山田出張\r\n"),
        std::string("D9\r\n"), std::string("K8\r\n"),
        std::string("R\r\n"), std::string()}) {
    stranger.Send("a:" + std::to_string(body.size()) + "\r\n" + body);
    const std::optional<ServerFrame> answer = stranger.NextFrame();
    ASSERT_TRUE(answer) << body;
    EXPECT_EQ(answer->kind, kRefusedFrame) << body;
    EXPECT_EQ(answer->fields, (std::vector<std::string>{"0", "mac"})) << body;
  }
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), before);

  // A real client's notice, recorded on a connection of its own (here a
  // listener of the test, which greets it with a nonce of its own), then
  // played to the server: refused.
  int recorder_port = 0;
  const int recorder = ListenLoopback(&recorder_port);
  ASSERT_GE(recorder, 0);
  std::string recorded;
  std::thread record([&] {
    const int fd = AcceptBlocking(recorder);
    const std::string greeting =
        EncodeFrame(kGreetingFrame, {"1", std::string(32, 'c')});
    ::send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL);
    std::string got;
    char buffer[4096];
    for (int i = 0; i < 200 && got.find("A:") == std::string::npos; ++i) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    // The whole notice: its header gives its length.
    const std::size_t start = got.find("A:");
    while (start != std::string::npos) {
      const std::size_t end = got.find("\r\n", start);
      if (end != std::string::npos) {
        const std::size_t length = std::stoul(got.substr(start + 2));
        if (got.size() >= end + 2 + length) {
          recorded = got.substr(start, end + 2 + length - start);
          break;
        }
      }
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
  });
  {
    auto victim = std::make_unique<Member>(
        shared_.path(), std::to_string(recorder_port), "佐藤");
    ASSERT_TRUE(victim->Do("wait-login"));
    ASSERT_TRUE(victim->Do("goto 2026 9 1"));
    ASSERT_TRUE(victim->Do("add 9 3 佐藤 年休"));
    record.join();
    EXPECT_TRUE(victim->Do("quit"));
  }
  ::close(recorder);
  ASSERT_TRUE(recorded.starts_with("A:")) << recorded;
  ProtocolPeer replay(std::stoi(port_));
  ASSERT_FALSE(replay.Greeting().empty());
  replay.Send(recorded);
  const std::optional<ServerFrame> answer = replay.NextFrame();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, kRefusedFrame);
  EXPECT_EQ(answer->fields, (std::vector<std::string>{"1", "mac"}));
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), before);

  // A client with the key works as ever, and so does an older client's bare
  // "a" with its velta.tmp.
  std::unique_ptr<Member> member = StartMember("山田", shared_.path());
  ASSERT_TRUE(member->Do("add 9 4 山田 年休"));
  ASSERT_TRUE(WaitUntil(
      [&] { return Count(shared_ / "velta.lst", "9,4,山田年休") == 1; }));
  ProtocolPeer older(std::stoi(port_));
  older.Greeting();
  WriteBytes(shared_ / "velta.tmp",
             ReadBytes(shared_ / "velta.lst") + EncodeCp932("9,5,古参\r\n"));
  older.Send("a");
  ASSERT_TRUE(
      WaitUntil([&] { return Count(shared_ / "velta.lst", "9,5,古参") == 1; }));
  EXPECT_EQ(Count(shared_ / "velta.lst", "9,3,佐藤年休"), 0);
  EndMember(*member);
  StopServer();
  // Each refusal is on the log with the peer's address.
  EXPECT_THAT(server_->Err(),
              HasSubstr("127.0.0.1: 鍵による証明のない変更通知を受け付けません"
                        "でした"));
  EXPECT_THAT(server_->Err(),
              HasSubstr("127.0.0.1: 鍵の合わない変更通知を受け付けませんでした"));
}

TEST_F(TrustSystemTest, AKeyMadeAnewWhileClientsRunLosesNothing) {
  WriteList({"9,1,佐藤年休"});
  StartServer();
  std::unique_ptr<Member> a = StartMember("佐藤", shared_.path());
  std::unique_ptr<Member> b = StartMember("山田", shared_.path());
  ASSERT_TRUE(a->Do("add 9 2 佐藤 出張"));
  const std::optional<FolderKey> old_key = ReadFolderKey(shared_.path()).key;

  ChildProcess rotate({VELTACTL_PATH, "rotate-key"}, shared_.path());
  ASSERT_EQ(rotate.WaitForExit(), 0) << rotate.Err();
  ASSERT_NE(ReadFolderKey(shared_.path()).key, old_key);

  // Both send with the key they read before; refused, they read the new
  // one and send again.
  a->Send("add 9 3 佐藤 年休");
  b->Send("add 9 4 山田 年休");
  EXPECT_TRUE(a->Answered());
  EXPECT_TRUE(b->Answered());
  for (const char* line : {"9,2,佐藤出張", "9,3,佐藤年休", "9,4,山田年休"}) {
    EXPECT_TRUE(
        WaitUntil([&] { return Count(shared_ / "velta.lst", line) == 1; }))
        << line;
  }
  EndMember(*a);
  EndMember(*b);
  StopServer();
}

TEST_F(TrustSystemTest, AClientThatCannotReadTheKeyStaysReadOnly) {
  WriteList({"9,1,佐藤年休"});
  StartServer();
  // The member's copy of the shared folder lacks the key.
  TempFolder copy;
  for (const char* name : {"velta.lst", "user.dat", "addr.dat"}) {
    fs::copy_file(shared_ / name, copy / name);
  }
  std::unique_ptr<Member> member = StartMember("佐藤", copy.path());
  ASSERT_TRUE(WaitUntil([&] {
    const Lines lines = Dump(*member, "connection");
    return std::find(lines.begin(), lines.end(), "modify off") != lines.end();
  }, 10000));
  bool said = false;
  for (const std::string& line : Dump(*member)) {
    said = said || line.find("velta.key がありません") != std::string::npos;
  }
  EXPECT_TRUE(said);
  EXPECT_TRUE(member->Do("quit"));
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), EncodeCp932("9,1,佐藤年休\r\n"));
  StopServer();
}

// 200 connections come in while a change is published: each one, like an
// older client, reads the list when it connects and again on any bytes.
// Those still waiting to be accepted at the publish get no broadcast, but
// the greeting after their acceptance; every one ends with the new list.
TEST_F(TrustSystemTest, EveryConnectionAcceptedAroundAPublishEndsCurrent) {
  WriteList({"9,1,佐藤年休"});
  StartServer();
  std::unique_ptr<Member> member = StartMember("山田", shared_.path());
  // A restart: the member reconnects by itself.
  server_->Signal(SIGKILL);
  server_->WaitForExit();
  StartServer();

  ProtocolPeer sender(std::stoi(port_));
  ASSERT_FALSE(sender.Greeting().empty());
  constexpr int kPeers = 200;
  std::vector<std::unique_ptr<ProtocolPeer>> peers;
  std::vector<std::string> lists;
  const std::string notice = sender.Signed(
      shared_.path(), ListChange::Add(EncodeCp932("9,2,山田年休")));
  for (int i = 0; i < kPeers; ++i) {
    peers.push_back(std::make_unique<ProtocolPeer>(std::stoi(port_)));
    lists.push_back(ReadBytes(shared_ / "velta.lst"));
    if (i == 10) sender.Send(notice);  // while the rest come in
  }
  const std::vector<std::string> first_lists = lists;
  const std::optional<ServerFrame> taken = sender.NextFrame();
  ASSERT_TRUE(taken);
  const std::string want = EncodeCp932("9,1,佐藤年休\r\n9,2,山田年休\r\n");
  // Each reads the list again on every receipt, until a second passes
  // with nothing for any of them.
  for (int quiet = 0; quiet < 10;) {
    bool any = false;
    for (int i = 0; i < kPeers; ++i) {
      ASSERT_TRUE(peers[i]->Connected()) << i;
      const std::size_t before = peers[i]->OtherBytes();
      bool got = false;
      while (peers[i]->NextFrame(0)) got = true;
      if (got || peers[i]->OtherBytes() != before) {
        lists[i] = ReadBytes(shared_ / "velta.lst");
        any = true;
      }
    }
    quiet = any ? 0 : quiet + 1;
    if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  int stale = 0;
  int greeting_only = 0;
  for (int i = 0; i < kPeers; ++i) {
    if (lists[i] != want) ++stale;
    // Read the old list at its connect, and was sent no list text: it was
    // accepted after the publish, and only the greeting told it.
    if (first_lists[i] != want && peers[i]->OtherBytes() == 0) {
      ++greeting_only;
    }
  }
  EXPECT_EQ(stale, 0);
  EXPECT_GT(greeting_only, 0) << "no connection waited through the publish";
  EXPECT_TRUE(member->Do("wait-for week 9,2,山田年休"));
  EndMember(*member);
  StopServer();
}

// One older client (its whole list in velta.tmp, then a bare "a") beside
// three new ones, all adding at once: the new clients lose nothing and
// nothing is doubled.
TEST_F(TrustSystemTest, AnOlderClientBesideNewOnesTakesNothingOfTheirs) {
  WriteList({"9,1,佐藤年休"});
  StartServer();
  const char* names[] = {"佐藤", "山田", "鈴木"};
  std::vector<std::unique_ptr<Member>> members;
  for (const char* name : names) {
    members.push_back(StartMember(name, shared_.path()));
  }
  std::atomic<bool> done{false};
  std::thread older([&] {
    ProtocolPeer connection(std::stoi(port_));
    connection.Greeting();
    for (int k = 0; k < 12 && !done; ++k) {
      // Its view of the list, its line added, proposed whole; the next
      // entry is made once the list shows this one, as a member does.
      const std::string line = "9," + std::to_string(20 + k) + ",古参会議";
      WriteBytes(shared_ / "velta.tmp",
                 ReadBytes(shared_ / "velta.lst") + EncodeCp932(line + "\r\n"));
      connection.Send("a");
      WaitUntil([&] {
        connection.Pump(50);
        return Count(shared_ / "velta.lst", line) > 0;
      }, 10000);
    }
  });
  Lines expected;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 3; ++i) {
      const std::string day = std::to_string(2 + round * 3 + i);
      members[i]->Send("add 9 " + day + " " + names[i] + " 午前半休");
      expected.push_back("9," + day + "," + names[i] + "午前半休");
    }
    for (auto& member : members) EXPECT_TRUE(member->Answered());
  }
  done = true;
  older.join();
  for (const std::string& line : expected) {
    EXPECT_TRUE(
        WaitUntil([&] { return Count(shared_ / "velta.lst", line) == 1; }))
        << line;
  }
  // Nothing doubled, the older client's lines included.
  LineList lines = SplitLines(ReadBytes(shared_ / "velta.lst"));
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(std::adjacent_find(lines.begin(), lines.end()), lines.end());
  EXPECT_EQ(Count(shared_ / "velta.lst", "9,1,佐藤年休"), 1)
      << DecodeCp932(ReadBytes(shared_ / "velta.lst"));
  for (auto& member : members) EndMember(*member);
  StopServer();
}

// A list of 100,000 lines: twenty clients each take a change with one load
// of the list (a frame, not the list's text), and notice at once when the
// server dies afterwards.
TEST_F(TrustSystemTest, TwentyClientsOnALargeListTakeAChangeAndSeeTheServerDie) {
  std::string text;
  const char* names[] = {"佐藤", "山田", "鈴木"};
  for (int i = 0; i < 100000; ++i) {
    // Months 1 to 8, so the views of September stay small to look at.
    text += std::to_string(1 + i % 8) + "," + std::to_string(1 + i % 28) +
            "," + names[i % 3] + "会議" + std::to_string(i) + "\r\n";
  }
  WriteBytes(shared_ / "velta.lst", EncodeCp932(text));
  StartServer();
  std::vector<std::unique_ptr<Member>> members;
  for (int i = 0; i < 20; ++i) {
    members.push_back(std::make_unique<Member>(shared_.path(), port_, "佐藤"));
  }
  for (auto& member : members) ASSERT_TRUE(member->Do("wait-login"));
  for (auto& member : members) ASSERT_TRUE(member->Do("goto 2026 9 29"));
  ASSERT_TRUE(members[0]->Do("add 9 29 佐藤 年休"));
  for (auto& member : members) {
    EXPECT_TRUE(member->Do("wait-week 9,29,佐藤年休"));
  }
  server_->Signal(SIGKILL);
  server_->WaitForExit();
  for (auto& member : members) {
    EXPECT_TRUE(WaitUntil(
        [&] {
          for (const std::string& line : Dump(*member, "connection")) {
            if (line.find("サーバーに接続していません") != std::string::npos) {
              return true;
            }
          }
          return false;
        },
        10000));
  }
  for (auto& member : members) EXPECT_TRUE(member->Do("quit"));
}

// Senders send bursts of changes while the server is killed at random
// moments: after every restart, each change the server said it took is in
// velta.lst, the journal and velta.lst agree (a change is in both or in
// neither), and no temporary file is left.
LineList Sorted(LineList lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(TrustSystemTest, KilledAtRandomTheServerKeepsEveryChangeItTook) {
  port_ = PortOutsideEphemeralRange();
  WriteList({"1,1,元日"});
  std::mt19937 random(20261213);
  std::vector<std::string> taken;
  constexpr int kRounds = 200;
  constexpr int kSenders = 3;
  for (int round = 0; round < kRounds; ++round) {
    StartServer();
    // Earlier rounds' leftovers are gone once the server listens.
    for (const auto& entry : fs::directory_iterator(shared_.path())) {
      ASSERT_FALSE(entry.path().filename().string().starts_with(".velta"))
          << "round " << round << ": " << entry.path();
    }
    const LineList lines = SplitLines(ReadBytes(shared_ / "velta.lst"));
    for (const std::string& line : taken) {
      ASSERT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
          << "round " << round << ": lost " << line;
    }
    {
      // Read while the server runs, as veltactl does.
      Journal journal(shared_ / kJournalFileName, Journal::Mode::kRead);
      ASSERT_EQ(journal.Digest(), ListDigest::Of(lines)) << "round " << round;
      if (round % 25 == 0) {
        ASSERT_EQ(Sorted(journal.ListAt()), Sorted(lines)) << "round " << round;
      }
    }
    std::vector<std::unique_ptr<ProtocolPeer>> senders;
    std::vector<std::vector<std::string>> sent(kSenders);
    for (int s = 0; s < kSenders; ++s) {
      senders.push_back(std::make_unique<ProtocolPeer>(std::stoi(port_)));
      senders.back()->Greeting();
      for (int n = 0; n < 5; ++n) {
        const std::string line = std::to_string(1 + s) + "," +
                                 std::to_string(1 + n) + ",r" +
                                 std::to_string(round);
        sent[s].push_back(line);
        senders.back()->Send(
            senders.back()->Signed(shared_.path(), ListChange::Add(line)));
      }
    }
    std::this_thread::sleep_for(
        std::chrono::microseconds(random() % 20000));
    server_->Signal(SIGKILL);
    server_->WaitForExit();
    // What each sender was told was taken before the kill.
    for (int s = 0; s < kSenders; ++s) {
      while (std::optional<ServerFrame> frame = senders[s]->NextFrame(50)) {
        if (frame->kind != kTakenFrame) continue;
        const std::size_t number = std::stoul(frame->fields.at(0));
        taken.push_back(sent[s].at(number - 1));
      }
    }
  }
  StartServer();
  const LineList lines = SplitLines(ReadBytes(shared_ / "velta.lst"));
  for (const std::string& line : taken) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end())
        << "lost " << line;
  }
  EXPECT_GT(taken.size(), 0u);
  StopServer();
  // Every change taken is in the journal too, once, and the journal makes
  // the list again.
  Journal journal(shared_ / kJournalFileName, Journal::Mode::kRead);
  EXPECT_EQ(Sorted(journal.ListAt()), Sorted(lines));
  LineList journaled;
  for (const ChangeRecord& record : journal.History({})) {
    journaled.insert(journaled.end(), record.added.begin(), record.added.end());
  }
  for (const std::string& line : taken) {
    EXPECT_EQ(std::count(journaled.begin(), journaled.end(), line), 1) << line;
  }
}

}  // namespace
}  // namespace velta
