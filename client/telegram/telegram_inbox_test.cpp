/*
 * Tests TelegramInbox, fed telegrams through Receive either directly or from a TelegramListener on
 * loopback, with its OnStatus, ShowBox and OnHistoryChanged hooks replaced by recorders. The tests
 * check that history keeps only the newest telegrams, that CP932 bytes reach the hooks as UTF-8,
 * that boxes are kept to the inbox's limit even under a flood, and that a box that throws still
 * gives back its slot.
 */
#include "client/telegram/telegram_inbox.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "client/telegram/telegram_listener.h"
#include "net/poll_event_loop.h"
#include "net/testing/net_test_support.h"
#include "schedule/cp932.h"

namespace velta {
namespace {

using testing::ConnectLoopback;
using testing::StepUntil;
using testing::WriteAll;

TEST(TelegramInboxTest, EleventhTelegramPushesOutTheFirst) {
  PollEventLoop loop;
  TelegramInbox inbox(loop);
  std::vector<std::string> statuses;
  std::vector<std::string> boxes;
  int history_changes = 0;
  inbox.OnStatus = [&](const std::string& t) { statuses.push_back(t); };
  inbox.ShowBox = [&](const std::string& t) { boxes.push_back(t); };
  inbox.OnHistoryChanged = [&] { ++history_changes; };

  // Eleven telegrams against a history of ten: t1 falls out, leaving t2 through t11, yet every one
  // of the eleven still changes the history and the status once.
  for (int i = 1; i <= 11; ++i) inbox.Receive("t" + std::to_string(i));
  ASSERT_EQ(inbox.History().size(), 10u);
  EXPECT_EQ(inbox.History().front(), "t2");
  EXPECT_EQ(inbox.History().back(), "t11");
  EXPECT_EQ(history_changes, 11);
  EXPECT_EQ(statuses.size(), 11u);
  EXPECT_EQ(statuses.back(), "t11");
  // Boxes open later, from the loop, never inside the socket handler.
  EXPECT_TRUE(boxes.empty());
  ASSERT_TRUE(StepUntil(loop, [&] { return inbox.OpenBoxes() == 0; }));
  // Each box closed at once here, but all eleven were announced while none
  // had opened yet: only the first few got a box.
  EXPECT_EQ(boxes, (std::vector<std::string>{"t1", "t2", "t3"}));
}

TEST(TelegramInboxTest, DecodesCp932ForDisplay) {
  PollEventLoop loop;
  TelegramInbox inbox(loop);
  std::string status;
  inbox.OnStatus = [&](const std::string& t) { status = t; };
  inbox.Receive(EncodeCp932("9:05:07 山田 さんから 会議室へ とのことです"));
  EXPECT_EQ(status, "9:05:07 山田 さんから 会議室へ とのことです");
  inbox.Receive("bad \x88");  // a lone lead byte at the end
  // The final 0x88 has no trail byte, so decoding ends the text with the replacement character
  // U+FFFD instead of dropping the byte or failing.
  EXPECT_EQ(inbox.History().back(), "bad \uFFFD");
}

// Two hundred senders at once. The boxes run nested loops, as modal boxes
// do, and stay open until every telegram is in.
TEST(TelegramInboxTest, FloodOpensAtMostAFewBoxes) {
  constexpr int kTelegrams = 200;
  PollEventLoop loop;
  TelegramListener listener(loop, "0");
  ASSERT_TRUE(listener.Open());
  // The second argument, 3, is what the test then expects as the most boxes ever open at once and
  // the most shown in all.
  TelegramInbox inbox(loop, 3);
  listener.OnTelegram = [&](const std::string& t, const std::string&) {
    inbox.Receive(t);
  };
  std::vector<std::string> statuses;
  int boxes = 0;
  int most_open = 0;
  int nesting = 0;
  inbox.OnStatus = [&](const std::string& t) { statuses.push_back(t); };
  inbox.ShowBox = [&](const std::string&) {
    ++boxes;
    ++nesting;
    most_open = std::max(most_open, nesting);
    // This box stays open, stepping the loop itself, until all 200 statuses are in; any further
    // box can only open nested inside it, which nesting and most_open measure.
    StepUntil(loop, [&] { return statuses.size() == kTelegrams; });
    --nesting;
  };

  const int port = std::stoi(listener.LocalPort());
  for (int i = 0; i < kTelegrams; ++i) {
    const int fd = ConnectLoopback(port);
    WriteAll(fd, "telegram " + std::to_string(i));
    ::close(fd);
  }
  ASSERT_TRUE(StepUntil(loop, [&] {
    return statuses.size() == kTelegrams && inbox.OpenBoxes() == 0;
  }));
  EXPECT_EQ(std::set<std::string>(statuses.begin(), statuses.end()).size(),
            static_cast<std::size_t>(kTelegrams));
  EXPECT_LE(most_open, 3);
  EXPECT_GE(boxes, 1);
  EXPECT_LE(boxes, 3);
  EXPECT_EQ(inbox.History().size(), TelegramInbox::kHistoryLimit);
  EXPECT_EQ(inbox.History().back(), statuses.back());
}

TEST(TelegramInboxTest, BoxSlotIsFreedWhenTheBoxThrows) {
  PollEventLoop loop;
  TelegramInbox inbox(loop, 1);
  int boxes = 0;
  inbox.ShowBox = [&](const std::string&) {
    ++boxes;
    throw std::runtime_error("box failed");
  };
  inbox.Receive("a");
  // The exception leaves RunOnce; OpenBoxes back at 0 and a second box opening under a limit of 1
  // show the slot was released anyway.
  EXPECT_THROW(loop.RunOnce(0), std::runtime_error);
  EXPECT_EQ(inbox.OpenBoxes(), 0);
  inbox.Receive("b");
  EXPECT_THROW(loop.RunOnce(0), std::runtime_error);
  EXPECT_EQ(boxes, 2);
}

}  // namespace
}  // namespace velta
