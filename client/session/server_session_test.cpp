/*
 * Drives ServerSession against a fake connection, fake views and a fake shell, with no network.
 * Tests call the event methods directly and replace Defer and Later with queues they run by hand,
 * so reloads and retry delays can be counted. SignedSessionTest greets the session with a fixed
 * nonce over a real folder key, so each signed notice can be rebuilt and compared byte for byte.
 * The last test makes the first bytes a list text, which marks the server as an older one.
 */
#include "client/session/server_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "client/common/main_window_fakes.h"
#include "client/common/main_window_texts.h"
#include "client/session/change_tracker.h"
#include "schedule/server_frames.h"
#include "schedule/test_support.h"
#include "trust/notice_mac.h"

namespace velta {
namespace {

using ::testing::ElementsAre;
using testing::FakeConnection;
using testing::FakeScheduleViews;
using testing::FakeShell;
using ::testing::IsEmpty;
using testing::TempFolder;
using testing::WriteBytes;
using enum ScheduleView;

class ServerSessionTest : public ::testing::Test {
 protected:
  ServerSessionTest() {
    connection_.host = "192.168.1.5";
    connection_.port = "701";
    // copies_ counts each list the reloader copies, that is, each reload that ran.
    reloader_.OnListCopied = [this](const LineList&) { ++copies_; };
    WriteBytes(folder_ / "velta.lst", "5,3,山田年休\r\n");
  }

  TempFolder folder_;
  FakeScheduleViews views_;
  FakeShell shell_;
  FakeConnection connection_;
  ScheduleReloader reloader_{views_, folder_.path()};
  ServerSession session_{connection_, reloader_, shell_};
  int copies_ = 0;
};

TEST_F(ServerSessionTest, ConnectedShowsTheLoginAndLoadsTheLists) {
  session_.MemberName = [] { return std::string("佐藤"); };
  // Later is unbound, so Connected schedules no greeting wait and the check sees only the login
  // and the load.
  session_.Connected();
  EXPECT_EQ(shell_.status[0],
            "192.168.1.5 のサーバーに 佐藤 としてログインしました");
  for (ScheduleView view : {kMonth, kWeek, kDay}) {
    EXPECT_EQ(views_.SpecialDayList(view), LineList{"5,3,山田年休"});
  }
}

TEST_F(ServerSessionTest, TheLoginNamesTheMemberOnlyWhenThereIsOne) {
  // A missing name source and an empty name both leave the member out; only a non-empty name adds
  // " <name> として".
  struct Case {
    const char* name;
    std::function<std::string()> member;
    const char* status;
  } const kCases[] = {
      {"no-name-source", nullptr, "192.168.1.5 のサーバーにログインしました"},
      {"empty-name", [] { return std::string(); },
       "192.168.1.5 のサーバーにログインしました"},
      {"name", [] { return std::string("vm"); },
       "192.168.1.5 のサーバーに vm としてログインしました"},
  };
  for (const Case& c : kCases) {
    session_.MemberName = c.member;
    EXPECT_EQ(session_.LoginText(), c.status) << c.name;
    // What the window's waiters look for.
    EXPECT_TRUE(session_.LoginText().ends_with(kLoggedInSuffix)) << c.name;
  }
}

// Nothing is waiting on the fake connection, so each DataArrived takes one receive of zero bytes.
// With the kind unknown, each call asks for a reload, but reload_pending_ lets only the first one
// queue work until that work runs.
TEST_F(ServerSessionTest, EachPieceIsReceivedAndTogetherReloadOnce) {
  std::deque<std::function<void()>> queue;
  session_.Defer = [&](std::function<void()> work) {
    queue.push_back(std::move(work));
  };
  for (int i = 0; i < 3; ++i) session_.DataArrived();
  EXPECT_EQ(connection_.receives, 3);
  ASSERT_EQ(queue.size(), 1u);
  queue.front()();
  queue.pop_front();
  EXPECT_EQ(copies_, 1);
  EXPECT_EQ(views_.SpecialDayList(kDay), LineList{"5,3,山田年休"});
  // A later broadcast reloads again.
  session_.DataArrived();
  ASSERT_EQ(queue.size(), 1u);
  queue.front()();
  EXPECT_EQ(copies_, 2);
}

// With Defer unbound, Reload calls the reloader at once, so nothing is batched.
TEST_F(ServerSessionTest, WithoutDeferEveryPieceReloads) {
  session_.DataArrived();
  session_.DataArrived();
  EXPECT_EQ(copies_, 2);
}

// Runs the session's timers by hand.
struct ManualTimers {
  std::vector<std::pair<int, std::function<void()>>> due;
  void RunAll() {
    // Moves the list out first, so work that schedules again lands in a fresh list rather than in
    // the one being walked.
    auto now = std::move(due);
    due.clear();
    for (auto& [delay, work] : now) work();
  }
  std::vector<int> Delays() const {
    std::vector<int> delays;
    for (const auto& [delay, work] : due) delays.push_back(delay);
    return delays;
  }
};

TEST_F(ServerSessionTest, ALostConnectionIsTriedAgainWithGrowingDelays) {
  ManualTimers timers;
  session_.Later = [&](int delay, std::function<void()> work) {
    timers.due.emplace_back(delay, std::move(work));
  };
  // Both ways of losing the connection must behave the same way; each pass starts with a Connected
  // call, which resets retry_ms_ to 1000.
  for (void (ServerSession::*lose)() :
       {&ServerSession::ClosedByServer, &ServerSession::Failed}) {
    session_.Connected();
    EXPECT_TRUE(shell_.connected);
    timers.due.clear();  // the wait for the greeting
    shell_.messages.clear();
    connection_.opens = 0;
    (session_.*lose)();
    // The program goes on, read-only, and says so; no box.
    EXPECT_FALSE(shell_.closing);
    EXPECT_FALSE(shell_.connected);
    EXPECT_EQ(shell_.status[0], kNotConnectedStatus);
    EXPECT_THAT(shell_.messages, IsEmpty());
    // A connection that stood is tried again at once, then after 1, 2, 4 …
    // seconds, at most 30.
    std::vector<int> delays;
    // The first delay is 0 because the connection had stood. After that, each Failed uses
    // retry_ms_ and doubles it, capped at 30000: the 16000 run leaves min(32000, 30000), so the
    // last two delays are both 30000.
    for (int attempt = 0; attempt < 8; ++attempt) {
      ASSERT_EQ(timers.due.size(), 1u);
      delays.push_back(timers.due[0].first);
      timers.RunAll();
      session_.Failed();
    }
    EXPECT_THAT(delays,
                ElementsAre(0, 1000, 2000, 4000, 8000, 16000, 30000, 30000));
    // Eight runs and eight opens: each scheduled attempt was the newest, so none was void.
    EXPECT_EQ(connection_.opens, 8);
    timers.due.clear();
  }
  // Back again: a reconnection says so, and the lists are loaded.
  for (ScheduleView view : {kMonth, kWeek, kDay}) {
    // Emptied views show that the reconnection loads the lists again.
    views_.SetSpecialDayList(view, {});
  }
  session_.Connected();
  // was_connected_, set by the earlier Connected calls, makes this login a reconnection.
  EXPECT_EQ(shell_.status[0],
            std::string(kReconnectedPrefix) +
                "192.168.1.5 のサーバーにログインしました");
  EXPECT_TRUE(shell_.connected);
  for (ScheduleView view : {kMonth, kWeek, kDay}) {
    EXPECT_EQ(views_.SpecialDayList(view), LineList{"5,3,山田年休"});
  }
}

// RetryNow bumps retry_generation_, so the attempt Failed scheduled finds itself stale. Once the
// window is closing, Attempt returns before opening, and DataArrived returns before any reload.
TEST_F(ServerSessionTest, OnlyTheNewestAttemptRunsAndNoneAfterClosing) {
  ManualTimers timers;
  session_.Later = [&](int delay, std::function<void()> work) {
    timers.due.emplace_back(delay, std::move(work));
  };
  session_.Failed();
  session_.RetryNow();  // the network came back
  EXPECT_EQ(connection_.opens, 1);
  timers.RunAll();  // the older, scheduled attempt is void
  EXPECT_EQ(connection_.opens, 1);
  session_.Failed();
  shell_.closing = true;
  timers.RunAll();
  EXPECT_EQ(connection_.opens, 1);
  // Data arriving after the close is dropped without a reload.
  session_.DataArrived();
  EXPECT_EQ(copies_, 0);
}

TEST_F(ServerSessionTest, TheNoticeIsOneLetter) {
  session_.SendUpdateNotice();
  EXPECT_EQ(connection_.sent, "a");
}

// A server of this version: its greeting, then frames.
class SignedSessionTest : public ServerSessionTest {
 protected:
  // The key is written before Connected, so ReadKey on the greeting finds it.
  SignedSessionTest() {
    key_ = CreateFolderKey(folder_.path());
    session_.OnChangeRefused = [this](const ListChange& change,
                                      const std::string& why) {
      refused_.push_back(DescribeChange(change) + ": " + why);
    };
    session_.Connected();
    // Greeted accepts this greeting: the session becomes framed, sends the hello, reads the key
    // and reloads.
    Receive(EncodeFrame(kGreetingFrame, {"1", nonce_}));
    // Clears the hello and the greeting's reload, so each test sees only its own traffic.
    connection_.sent.clear();
    copies_ = 0;
  }
  void Receive(const std::string& bytes) {
    connection_.incoming.push_back(bytes);
    session_.DataArrived();
  }
  // The notice numbered `number` as the session must have sent it.
  std::string Expected(const FolderKey& key, std::uint64_t number,
                       const ListChange& change) {
    // The member field is empty because MemberName is unbound in these tests.
    return SignNotice(key, nonce_, number, EncodeSignedPayload({change, {}, {}}));
  }

  // Any nonce of the right length works; Expected only needs the same one the greeting sent.
  const std::string nonce_ = std::string(kNonceHexDigits, '7');
  FolderKey key_;
  std::vector<std::string> refused_;
};

TEST_F(SignedSessionTest, ChangesAreSignedAndAnsweredOnePublishOneReload) {
  EXPECT_TRUE(session_.ServerSignsChanges());
  EXPECT_FALSE(session_.WritesProposal());
  EXPECT_EQ(shell_.read_only, "");
  const ListChange add = ListChange::Add("9,24,x");
  session_.SendChange(add);
  // Number 1, because Connected reset last_number_ and the hello carries no number.
  EXPECT_EQ(connection_.sent, Expected(key_, 1, add));
  // Taken, then published twice in one receive: one reload, run by the
  // loop once the frames are read.
  std::vector<std::function<void()>> deferred;
  session_.Defer = [&](std::function<void()> work) {
    deferred.push_back(std::move(work));
  };
  // Taken removes notice 1 from sent_. Both publishes call Reload, but the pending flag lets only
  // the first queue work.
  Receive(EncodeFrame(kTakenFrame, {"1"}) + EncodeFrame(kPublishedFrame) +
          EncodeFrame(kPublishedFrame));
  ASSERT_EQ(deferred.size(), 1u);
  deferred[0]();
  EXPECT_EQ(copies_, 1);
  EXPECT_THAT(refused_, IsEmpty());
}

TEST_F(SignedSessionTest, ANewKeyIsReadAndTheChangeSentAgainOnce) {
  const ListChange add = ListChange::Add("9,24,x");
  session_.SendChange(add);
  // The session still holds the key it read at the greeting, so the reread after a "mac" refusal
  // finds a different key.
  const FolderKey rotated = CreateFolderKey(folder_.path());
  connection_.sent.clear();
  // attempts is 1 and the key changed, so SendSigned resends under number 2 and OnChangeRefused is
  // not called.
  Receive(EncodeFrame(kRefusedFrame, {"1", "mac"}));
  EXPECT_EQ(connection_.sent, Expected(rotated, 2, add));
  EXPECT_THAT(refused_, IsEmpty());
  // Refused again with the key unchanged: said, and the views go back to
  // the published list.
  Receive(EncodeFrame(kRefusedFrame, {"2", "mac"}));
  EXPECT_THAT(refused_, ElementsAre("追加 9,24,x: 共有フォルダの鍵（velta.key）"
                                    "がサーバーの鍵と合いません"));
  EXPECT_EQ(copies_, 1);
}

TEST_F(SignedSessionTest, AnUnsavedChangeLeavesTheViewsAtOnce) {
  session_.SendChange(ListChange::Add("9,24,x"));
  // Puts the change in the view as if it had been applied locally; the failed frame's reload puts
  // the file's list back.
  views_.AppendSpecialDayLine(kDay, "9,24,x");  // as the entry window does
  Receive(EncodeFrame(kFailedFrame, {"1"}));
  EXPECT_EQ(views_.SpecialDayList(kDay), LineList{"5,3,山田年休"});
}

TEST_F(SignedSessionTest, WithoutTheKeyTheClientIsReadOnly) {
  std::filesystem::remove(KeyPath(folder_.path()));
  // Connected resets the kind to unknown, so the second greeting is accepted and its ReadKey finds
  // no key file.
  session_.Connected();
  Receive(EncodeFrame(kGreetingFrame, {"1", nonce_}));
  EXPECT_EQ(shell_.read_only,
            "共有フォルダの鍵（velta.key がありません）のため、予定表は読み取り"
            "専用です");
  EXPECT_EQ(shell_.status[0], shell_.read_only);
  connection_.sent.clear();
  session_.SendChange(ListChange::Add("9,24,x"));
  EXPECT_EQ(connection_.sent, "");  // nothing leaves without the key
  // Without a key, SendSigned reports the change through OnChangeRefused and reloads instead of
  // sending.
  EXPECT_EQ(refused_.size(), 1u);
}

TEST_F(ServerSessionTest, AnOlderServerGetsTheChangeAsItWasBefore) {
  session_.Connected();
  connection_.incoming.push_back("5,3,山田年休\r\n");  // a list text
  // Before any greeting, bytes that are not a frame make DataArrived call BecomeOlder.
  session_.DataArrived();
  EXPECT_TRUE(session_.WritesProposal());
  connection_.sent.clear();
  session_.SendChange(ListChange::Add("9,24,x"));
  // An older server gets the unsigned EncodeChangeNotice text.
  EXPECT_EQ(connection_.sent, EncodeChangeNotice(ListChange::Add("9,24,x")));
}

}  // namespace
}  // namespace velta
