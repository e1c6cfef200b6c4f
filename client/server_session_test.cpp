/*
 * Tests ServerSession with a fake connection, shell and views, and a real ScheduleReloader over a
 * temporary folder holding a one-line "velta.lst". copies_ counts OnListCopied calls, so it counts
 * the reloads caused by broadcasts.
 */
#include "client/server_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>

#include "client/main_window_fakes.h"
#include "client/main_window_texts.h"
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
  // Three pieces, three receives, but only one queued reload: reload_pending_ stops the second and
  // third.
  for (int i = 0; i < 3; ++i) session_.DataArrived();
  EXPECT_EQ(connection_.receives, 3);
  ASSERT_EQ(queue.size(), 1u);
  // Running the work clears the pending flag, so the later broadcast queues a new reload.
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
  // With Defer unbound each piece reloads at once.
  session_.DataArrived();
  session_.DataArrived();
  EXPECT_EQ(copies_, 2);
}

TEST_F(ServerSessionTest, CloseByTheServerEndsTheProgram) {
  session_.ClosedByServer();
  EXPECT_EQ(connection_.closes, 1);
  EXPECT_EQ(shell_.status[0], kClosedByServerStatus);
  EXPECT_THAT(shell_.messages, ElementsAre(kServerErrorMessage));
  EXPECT_TRUE(shell_.closing);
  // Data arriving after the close is dropped without a reload.
  session_.DataArrived();
  EXPECT_EQ(copies_, 0);
}

TEST_F(ServerSessionTest, AnErrorShowsTheSettingsOnceAndEnds) {
  // A second error while the box is open shows nothing more.
  shell_.on_message = [this](const std::string&) { session_.Failed(); };
  session_.Failed();
  EXPECT_THAT(
      shell_.log,
      ElementsAre("close", std::string("box:4:") + kConnectionFailedMessage,
                  "settings"));
  EXPECT_GE(connection_.closes, 1);
}

TEST_F(ServerSessionTest, TheNoticeIsOneLetter) {
  session_.SendUpdateNotice();
  // The notice is the one letter "a".
  EXPECT_EQ(connection_.sent, "a");
}

}  // namespace
}  // namespace velta
