/*
 * Draws September 2026 of a TMonthlyCalendar on a 1400 by 1000 page, with two entries on the 25th
 * and twelve on the 10th. It then checks the texts of the result and counts its grey cells.
 */
#include "calendar/month_chart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/cp932_for_test.h"
#include "calendar/monthly_calendar.h"

namespace velta {
namespace {

using testing::Sjis;

// Day number of 2026-09-25, which makes September 2026 the chart's month.
constexpr int32_t k20260925 = 2461309;

std::vector<const DrawText*> Texts(const DrawList& list) {
  std::vector<const DrawText*> texts;
  for (const DrawOp& op : list) {
    if (const auto* text = std::get_if<DrawText>(&op)) texts.push_back(text);
  }
  return texts;
}

TEST(MonthChart, EveryEntryInItsCellOrCounted) {
  TMonthlyCalendar month;
  month.SetHolidayLaw(hlCurrent);
  // Each line is month, day and text, separated by commas, in CP932.
  std::vector<std::string> lines = {Sjis("9,25,渡辺年休"),
                                    Sjis("9,25,小林午前半休")};
  for (int i = 0; i < 12; ++i) {
    lines.push_back(Sjis("9,10,研修") + std::to_string(i));
  }
  month.SetSpecialDayList(lines);
  month.SetJuliusDay(k20260925);
  const DrawList list = MonthChart(month, 1400, 1000);
  const std::vector<const DrawText*> texts = Texts(list);

  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0]->utf8, "2026年9月");
  for (const DrawText* text : texts) {
    EXPECT_GE(text->rect.left, 0);
    EXPECT_LE(text->rect.right, 1400);
    EXPECT_GE(text->rect.top, 0);
    EXPECT_LE(text->rect.bottom, 1000);
    EXPECT_TRUE(text->elide);
  }
  const auto find = [&](const std::string& cp932, const std::string& utf8) {
    for (const DrawText* text : texts) {
      if (text->cp932 == cp932 && text->utf8 == utf8) return text;
    }
    return static_cast<const DrawText*>(nullptr);
  };
  // An empty utf8 picks only texts that were set as CP932 entries.
  const DrawText* watanabe = find(Sjis("渡辺年休"), "");
  const DrawText* kobayashi = find(Sjis("小林午前半休"), "");
  ASSERT_NE(watanabe, nullptr);
  ASSERT_NE(kobayashi, nullptr);
  // Two entries of the same day sit on adjacent lines.
  EXPECT_EQ(kobayashi->rect.top, watanabe->rect.bottom);  // one per line
  EXPECT_NE(find(Sjis("敬老の日"), ""), nullptr);

  // The crowded 10th: the lines that fit, the last saying how many more.
  int shown = 0;
  const DrawText* more = nullptr;
  for (const DrawText* text : texts) {
    // rfind at position 0 works as a prefix test.
    if (text->cp932.rfind(Sjis("研修"), 0) == 0) ++shown;
    if (text->utf8.rfind("ほか", 0) == 0) more = text;
  }
  ASSERT_NE(more, nullptr);
  EXPECT_GT(shown, 0);
  // The shown and the counted entries must add up to the twelve.
  EXPECT_EQ(more->utf8, "ほか" + std::to_string(12 - shown) + "件");

  // September 2026 begins on a Tuesday and ends on a Wednesday: 2 + 3 grey
  // cells in five weeks.
  int grey = 0;
  // Only cells of the neighbouring months use the fill 0xF0F0F0.
  for (const DrawOp& op : list) {
    if (const auto* fill = std::get_if<DrawFill>(&op)) {
      grey += fill->color == 0xF0F0F0 ? 1 : 0;
    }
  }
  EXPECT_EQ(grey, 5);
}

}  // namespace
}  // namespace velta
