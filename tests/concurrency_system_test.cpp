// Several members changing the one list at the same moment: the real
// veltsrv --headless and several velta_test_client programs on one shared
// folder, each adding, changing and deleting at once, repeated. The list
// that stays holds exactly what they did: nothing lost, nothing that was
// deleted back again. The member files likewise. And the older ways keep
// working: a client that only writes velta.tmp and sends "a", and stray
// bytes that publish nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/testing/net_test_support.h"
#include "schedule/cp932.h"
#include "schedule/line_list.h"
#include "schedule/list_collator.h"
#include "schedule/list_sort.h"
#include "schedule/test_support.h"
#include "tests/child_process.h"
#include "tests/test_client_process.h"

namespace velta {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::velta::testing::ChildProcess;
using ::velta::testing::ConnectLoopback;
using ::velta::testing::ReadBytes;
using ::velta::testing::TempFolder;
using ::velta::testing::UnusedPort;
using ::velta::testing::WriteBytes;
using Lines = std::vector<std::string>;

const char* const kMembers[] = {"佐藤", "山田", "鈴木", "田中"};
constexpr int kClients = 4;

using Member = ::velta::testing::TestClientProcess;
using ::velta::testing::IsAnswer;

// The list as the server publishes it: sorted, without leading zeros.
std::string Published(const Lines& utf8_lines) {
  LineList lines;
  for (const std::string& line : utf8_lines) lines.push_back(EncodeCp932(line));
  ListCollator collator;
  return JoinLines(SortListLines(lines, collator));
}

// Steps until `file` holds `expected` (a minute at most); its last content.
std::string WaitForContent(const fs::path& file, const std::string& expected) {
  std::string content;
  for (int i = 0; i < 600; ++i) {
    content = ReadBytes(file);
    if (content == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return content;
}

class ConcurrencySystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string users, addresses;
    for (const char* name : kMembers) {
      users += std::string(name) + "\r\n";
      addresses += "127.0.0.1\r\n";
    }
    users += "古参\r\n";
    addresses += "pc-old\r\n";
    WriteBytes(shared_ / "user.dat", EncodeCp932(users));
    WriteBytes(shared_ / "addr.dat", addresses);
  }

  void StartServer(const Lines& list) {
    std::string text;
    for (const std::string& line : list) text += line + "\r\n";
    WriteBytes(shared_ / "velta.lst", EncodeCp932(text));
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{VELTSRV_PATH, "--headless", port_},
        shared_.path());
    ASSERT_TRUE(server_->WaitForLine("  port: " + port_ + " 番で待機中です"))
        << server_->Err();
  }

  // Starts the members and waits until each is logged in.
  void StartMembers() {
    for (int i = 0; i < kClients; ++i) {
      members_.push_back(
          std::make_unique<Member>(shared_.path(), port_, kMembers[i]));
    }
    for (auto& member : members_) ASSERT_TRUE(member->Do("wait-login"));
    for (auto& member : members_) ASSERT_TRUE(member->Do("goto 2026 9 1"));
  }

  // Sends each member its command first, then reads every answer: the
  // changes travel at the same time.
  void AllAtOnce(const std::function<std::string(int member)>& command) {
    for (int i = 0; i < kClients; ++i) members_[i]->Send(command(i));
    for (int i = 0; i < kClients; ++i) {
      EXPECT_TRUE(members_[i]->Answered()) << kMembers[i];
    }
  }

  void EndAll() {
    for (auto& member : members_) {
      // Every change was seen arriving; no box said otherwise.
      ASSERT_TRUE(member->Process().WriteLine("pending"));
      const std::optional<Lines> pending =
          member->Process().LinesUntil(IsAnswer, 20000);
      ASSERT_TRUE(pending);
      EXPECT_THAT(*pending, Contains("pending 0"));
      ASSERT_TRUE(member->Process().WriteLine("dump"));
      const std::optional<Lines> dump =
          member->Process().LinesUntil(IsAnswer, 20000);
      ASSERT_TRUE(dump);
      for (const std::string& line : *dump) {
        EXPECT_THAT(line,
                    Not(HasSubstr("サーバーに届いたことを確認できません")));
      }
      EXPECT_TRUE(member->Do("quit"));
      EXPECT_EQ(member->Process().WaitForExit(), 0) << member->Process().Err();
    }
    server_->Signal(SIGTERM);
    EXPECT_EQ(server_->WaitForExit(), 0) << server_->Err();
  }

  TempFolder shared_;
  const std::string port_ = std::to_string(UnusedPort());
  // Declared after `shared_`, so ended before the folder goes.
  std::unique_ptr<ChildProcess> server_;
  std::vector<std::unique_ptr<Member>> members_;
};

TEST_F(ConcurrencySystemTest, SimultaneousChangesAreAllKeptAndDeletionsStay) {
  // Each member owns one line to delete (9/1+i) and one to change (9/5+i);
  // August is to be cleared by member 0 while the others work.
  Lines list = {"8,3,古参年休", "8,20,古参出張"};
  for (int i = 0; i < kClients; ++i) {
    list.push_back("9," + std::to_string(1 + i) + "," + kMembers[i] + "年休");
    list.push_back("9," + std::to_string(5 + i) + "," + kMembers[i] + "出張");
  }
  StartServer(list);
  StartMembers();

  Lines expected;
  const int kRounds = 2;
  for (int round = 0; round < kRounds; ++round) {
    auto add_day = [round](int i, int step) {
      return std::to_string(10 + round * 10 + step * kClients + i);
    };
    // Everybody adds at once, twice.
    for (int step = 0; step < 2; ++step) {
      AllAtOnce([&](int i) {
        return "add 9 " + add_day(i, step) + " " + kMembers[i] + " 午前半休";
      });
      for (int i = 0; i < kClients; ++i) {
        expected.push_back("9," + add_day(i, step) + "," + kMembers[i] +
                           "午前半休");
      }
    }
    if (round == 0) {
      // Deletions through 修正画面, closed with 終了 or with Escape, and
      // the month deletion, all at once.
      AllAtOnce([](int i) {
        if (i == 0) return std::string("delete-month 8");
        return "remove 9 " + std::to_string(1 + i) + " 0 " +
               (i % 2 == 0 ? "finish" : "esc");
      });
      // Changes, one closed with Escape, while member 0 deletes its own
      // line.
      AllAtOnce([](int i) {
        const std::string day = std::to_string(5 + i);
        if (i == 0) return std::string("remove 9 1 0 esc");
        const std::string line = "9," + day + "," + kMembers[i] + "午後出張";
        return (i % 2 == 0 ? "modify 9 " : "modify-esc 9 ") + day + " 0 " +
               line;
      });
      // Opening 修正画面 and closing it unchanged sends nothing.
      AllAtOnce(
          [](int i) { return "close-modify 9 " + std::to_string(5 + i); });
    }
  }
  expected.push_back(std::string("9,5,") + kMembers[0] + "出張");
  for (int i = 1; i < kClients; ++i) {
    expected.push_back("9," + std::to_string(5 + i) + "," + kMembers[i] +
                       "午後出張");
  }
  const std::string want = Published(expected);
  EXPECT_EQ(DecodeCp932(WaitForContent(shared_ / "velta.lst", want)),
            DecodeCp932(want));
  // Every member ends with that list in its views.
  for (auto& member : members_) {
    EXPECT_TRUE(member->Do("wait-for week 9,27,田中午前半休"));
    EXPECT_TRUE(member->Do("wait-for week 9,8,田中午後出張"));
  }
  EndAll();
}

TEST_F(ConcurrencySystemTest, MembersAddedAtOnceAreAllKept) {
  StartServer({"9,1,古参年休"});
  StartMembers();
  // Three add a member each while the fourth deletes the old one.
  AllAtOnce([](int i) {
    if (i == 3) return std::string("member-delete 古参");
    return "member-add 新人" + std::to_string(i) + " pc-new" +
           std::to_string(i);
  });
  const LineList names = SplitLines(ReadBytes(shared_ / "user.dat"));
  const LineList addresses = SplitLines(ReadBytes(shared_ / "addr.dat"));
  ASSERT_EQ(names.size(), addresses.size());
  std::vector<std::string> pairs;
  for (std::size_t i = 0; i < names.size(); ++i) {
    pairs.push_back(DecodeCp932(names[i]) + "=" + addresses[i]);
  }
  std::sort(pairs.begin(), pairs.end());
  std::vector<std::string> want = {"新人0=pc-new0", "新人1=pc-new1",
                                   "新人2=pc-new2"};
  for (int i = 0; i < kClients; ++i) {
    want.push_back(std::string(kMembers[i]) + "=127.0.0.1");
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(pairs, want);
  EndAll();
}

TEST_F(ConcurrencySystemTest, OlderClientsAndStrayBytes) {
  StartServer({"9,1,古参年休"});
  members_.push_back(std::make_unique<Member>(shared_.path(), port_, "佐藤"));
  ASSERT_TRUE(members_[0]->Do("wait-login"));
  ASSERT_TRUE(members_[0]->Do("goto 2026 9 1"));

  // An older client: its whole list in velta.tmp, then a bare "a".
  const int older = ConnectLoopback(std::stoi(port_));
  ASSERT_GE(older, 0);
  WriteBytes(shared_ / "velta.tmp",
             EncodeCp932("9,1,古参年休\r\n9,2,古参出張\r\n"));
  ASSERT_EQ(::send(older, "a", 1, MSG_NOSIGNAL), 1);
  ASSERT_TRUE(members_[0]->Do("wait-for week 9,2,古参出張"));
  // And the new client's entry after it.
  ASSERT_TRUE(members_[0]->Do("add 9 3 佐藤 年休"));
  const std::string want =
      EncodeCp932("9,1,古参年休\r\n9,2,古参出張\r\n9,3,佐藤年休\r\n");
  EXPECT_EQ(WaitForContent(shared_ / "velta.lst", want), want);

  // The same bare notice again, with velta.tmp as the older client left
  // it, and a web browser's request: nothing is published.
  struct stat before {};
  ASSERT_EQ(::stat((shared_ / "velta.lst").c_str(), &before), 0);
  ASSERT_EQ(::send(older, "a", 1, MSG_NOSIGNAL), 1);
  const int browser = ConnectLoopback(std::stoi(port_));
  const std::string request = "GET / HTTP/1.0\r\n\r\n";
  ASSERT_EQ(::send(browser, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  // The browser is dropped; the lone "a" had its moment to become a notice.
  ASSERT_TRUE(server_->WaitForLine("現在 3 台接続されています"));
  ASSERT_TRUE(server_->WaitForLine("現在 2 台接続されています"));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  struct stat after {};
  ASSERT_EQ(::stat((shared_ / "velta.lst").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), want);
  ::close(browser);
  ::close(older);
  EndAll();
}

}  // namespace
}  // namespace velta
