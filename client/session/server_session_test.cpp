#include "client/session/server_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "client/common/main_window_fakes.h"
#include "client/common/main_window_texts.h"
#include "schedule/test_support.h"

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
  session_.Connected();
  EXPECT_EQ(shell_.status[0],
            "PC12は 192.168.1.5 (701.1032)にログインしました");
  for (ScheduleView view : {kMonth, kWeek, kDay}) {
    EXPECT_EQ(views_.SpecialDayList(view), LineList{"5,3,山田年休"});
  }
}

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

TEST_F(ServerSessionTest, WithoutDeferEveryPieceReloads) {
  session_.DataArrived();
  session_.DataArrived();
  EXPECT_EQ(copies_, 2);
}

// Runs the session's timers by hand.
struct ManualTimers {
  std::vector<std::pair<int, std::function<void()>>> due;
  void RunAll() {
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
    for (int attempt = 0; attempt < 8; ++attempt) {
      ASSERT_EQ(timers.due.size(), 1u);
      delays.push_back(timers.due[0].first);
      timers.RunAll();
      session_.Failed();
    }
    EXPECT_THAT(delays,
                ElementsAre(0, 1000, 2000, 4000, 8000, 16000, 30000, 30000));
    EXPECT_EQ(connection_.opens, 8);
    timers.due.clear();
  }
  // Back again: a reconnection says so, and the lists are loaded.
  for (ScheduleView view : {kMonth, kWeek, kDay}) {
    views_.SetSpecialDayList(view, {});
  }
  session_.Connected();
  EXPECT_EQ(shell_.status[0],
            std::string(kReconnectedPrefix) +
                "PC12は 192.168.1.5 (701.1032)にログインしました");
  EXPECT_TRUE(shell_.connected);
  for (ScheduleView view : {kMonth, kWeek, kDay}) {
    EXPECT_EQ(views_.SpecialDayList(view), LineList{"5,3,山田年休"});
  }
}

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

}  // namespace
}  // namespace velta
