/*
 * Checks each text builder against fixed expected strings: the caption with and without a prefix,
 * the listening line with its two blanks, the count line, the time format at the day's boundaries
 * and a padded hour, and the notice that joins time and text.
 */
#include "server/server_texts.h"

#include <gtest/gtest.h>

namespace velta {
namespace {

// Only hour, minute and second are set; the other tm fields stay zero because the texts under test
// read just these three.
std::tm TimeOfDay(int h, int m, int s) {
  std::tm t{};
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  return t;
}

TEST(ServerTexts, CaptionListeningAndCountTexts) {
  EXPECT_EQ(ServerCaption("総務"), "総務予定表サーバ veltsrv");
  // An empty prefix leaves the bare caption with nothing in front.
  EXPECT_EQ(ServerCaption(""), "予定表サーバ veltsrv");
  EXPECT_EQ(ListeningText("192.168.1.5", "701"),
            "192.168.1.5  port: 701 番で待機中です");
  EXPECT_EQ(ConnectedCountText(3), "現在 3 台接続されています");
}

TEST(ServerTexts, LongTimeHasNoLeadingZeroOnTheHour) {
  struct Case {
    std::tm time;
    const char* text;
  } const kCases[] = {
      {TimeOfDay(9, 5, 7), "9:05:07"},
      {TimeOfDay(14, 3, 27), "14:03:27"},
      {TimeOfDay(0, 0, 0), "0:00:00"},
      {TimeOfDay(23, 59, 59), "23:59:59"},
  };
  for (const Case& c : kCases) EXPECT_EQ(LongTimeText(c.time), c.text);
}

TEST(ServerTexts, NoticeJoinsTimeAndText) {
  EXPECT_EQ(NoticeText(TimeOfDay(14, 3, 27), "会議室変更"),
            "14:03:27 サーバーから 会議室変更 とのことです");
}

}  // namespace
}  // namespace velta
