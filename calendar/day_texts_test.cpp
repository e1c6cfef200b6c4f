/*
 * Tests the display of day texts: that SplitCommaText undoes JoinCommaText, the layout, elision
 * and scrolling of the daily view, label cutting and row hit-testing in the weekly view, the day
 * tooltip, and when the monthly view draws the note mark. The views are driven through their
 * setters and checked through their layout structs and the draw operations that Render returns.
 */
#include "calendar/day_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/comma_text.h"
#include "calendar/cp932_for_test.h"
#include "calendar/daily_calendar.h"
#include "calendar/monthly_calendar.h"
#include "calendar/old_calendar.h"
#include "calendar/weekly_calendar.h"

namespace velta {
namespace {

using testing::Sjis;

TEST(SplitCommaText, UndoesTheJoin) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
  };
  const Case kCases[] = {
      {"one", {Sjis("山田出張")}},
      {"two", {Sjis("山田出張"), Sjis("佐藤休み")}},
      {"comma-inside", {Sjis("会議,A室"), "b"}},
      {"quotes-inside", {Sjis("\"至急\"連絡"), "x"}},
      {"blank-inside", {Sjis("午後 外出")}},
      // 表 is 0x95 0x5C and ソ 0x83 0x5C: a second byte that is a backslash.
      {"second-byte-backslash", {Sjis("表ソ"), Sjis("予定表")}},
      {"empty-text", {""}},
      {"empty-among", {"a", "", "b"}},
  };
  for (const Case& c : kCases) {
    const std::vector<std::string_view> views(c.texts.begin(), c.texts.end());
    // Each case must survive a join followed by a split, including an empty text; an empty comma
    // text gives no entries at all.
    EXPECT_EQ(SplitCommaText(JoinCommaText(views)), c.texts) << c.name;
  }
  EXPECT_TRUE(SplitCommaText("").empty());
}

constexpr int32_t k20260925 = 2461309;  // a Friday

std::vector<std::string> FiveEntries() {
  return {Sjis("9,25,渡辺年休"), Sjis("9,25,小林午前半休"),
          Sjis("9,25,高橋外出(14時戻り)"), Sjis("9,25,伊藤出張"),
          Sjis("9,25,中村在宅勤務")};
}

TEST(DailyCalendar, OneLinePerEntryInsideTheView) {
  TDailyCalendar day;
  day.SetJuliusDay(k20260925);
  day.SetSpecialDayList(FiveEntries());
  day.SetClientSize(400, 300);
  const TDayTextLayout layout = day.TextLayout();
  ASSERT_EQ(layout.texts.size(), 5u);
  ASSERT_EQ(layout.lines.size(), 5u);
  // Five short entries fit in 400x300, so neither scroll indication is set.
  EXPECT_FALSE(layout.more_above || layout.more_below);
  EXPECT_EQ(layout.texts[2], Sjis("高橋外出(14時戻り)"));
  EXPECT_LE(layout.number.bottom, layout.lines.front().top);
  EXPECT_GE(layout.number.top, day.TitleRect().bottom);
  EXPECT_GT(layout.number_height, 0);
  // The lines stay inside the client area and follow one another without gaps.
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    const TRect& line = layout.lines[i];
    EXPECT_GE(line.left, 0);
    EXPECT_LE(line.right, 400);
    EXPECT_LE(line.bottom, 300);
    if (i > 0) {
      EXPECT_EQ(line.top, layout.lines[i - 1].bottom);
    }
  }
  // Each line is drawn, left-aligned and cut with "…" when too wide.
  int drawn = 0;
  for (const DrawOp& op : day.Render()) {
    if (const auto* text = std::get_if<DrawText>(&op); text && text->elide) {
      EXPECT_EQ(text->align, TTextAlign::kLeftMiddle);
      ++drawn;
    }
  }
  EXPECT_EQ(drawn, 5);
}

// Twenty entries do not fit, so only the first page is shown and more_below is set.
TEST(DailyCalendar, ManyEntriesScroll) {
  TDailyCalendar day;
  day.SetJuliusDay(k20260925);
  std::vector<std::string> lines;
  for (int i = 0; i < 20; ++i) {
    lines.push_back(Sjis("9,25,予定") + std::to_string(i));
  }
  day.SetSpecialDayList(lines);
  day.SetClientSize(400, 300);
  TDayTextLayout layout = day.TextLayout();
  const auto shown = static_cast<int32_t>(layout.lines.size());
  ASSERT_LT(shown, 20);
  ASSERT_GT(shown, 1);
  EXPECT_FALSE(layout.more_above);
  EXPECT_TRUE(layout.more_below);

  // One wheel step moves the first shown line from 0 to 3.
  EXPECT_TRUE(day.MouseWheel(-1));  // towards the user: later lines
  EXPECT_EQ(day.TextLayout().first, 3);
  // Scrolling is clamped: past the end, the last entry is the last line shown; past the start, the
  // first entry is at the top.
  day.ScrollTexts(100);  // stops at the last line
  layout = day.TextLayout();
  EXPECT_EQ(layout.first + shown, 20);
  EXPECT_TRUE(layout.more_above);
  EXPECT_FALSE(layout.more_below);
  day.ScrollTexts(-100);
  EXPECT_EQ(day.TextLayout().first, 0);

  // Rendering another day in between resets the scroll offset.
  day.ScrollTexts(5);
  day.NextDay();
  day.Render();
  day.PrevDay();  // another day was shown: back at the top
  EXPECT_EQ(day.TextLayout().first, 0);
}

TEST(WeeklyCalendar, LabelsAreCutAndDaysFoundByRow) {
  TWeeklyCalendar week;
  week.SetJuliusDay(k20260925);
  week.SetSpecialDayList(FiveEntries());
  week.SetClientSize(300, 140);
  for (const DrawOp& op : week.Render()) {
    if (const auto* text = std::get_if<DrawText>(&op)) {
      EXPECT_TRUE(text->elide);
      EXPECT_LE(text->rect.right, 300);
    }
  }
  // The 140-pixel height holds the seven days top to bottom; y 140 lies outside.
  EXPECT_EQ(week.DayAt(10, 0), week.WeekStart());
  EXPECT_EQ(week.DayAt(10, 139), week.WeekStart() + 6);
  EXPECT_EQ(week.DayAt(10, 140), std::nullopt);
}

TEST(DayTooltip, DateRokuyoEntriesAndNote) {
  TMonthlyCalendar month;
  month.SetJuliusDay(k20260925);
  month.SetSpecialDayList(
      {Sjis("9,21,高橋年休"), Sjis("9,21,\"至急\"連絡 A室")});
  // Under hlCurrent the holiday law names 2026-09-21, so the tooltip has a holiday line although
  // no holiday list is set.
  month.SetHolidayLaw(hlCurrent);
  const int32_t k20260921 = k20260925 - 4;
  month.HasDayNote = [&](int32_t julius) { return julius == k20260921; };

  // The five lines are the date, the two entries in list order with their quotes and blank kept,
  // the holiday name, and the note line.
  const std::vector<TooltipLine> tip = DayTooltip(month, k20260921);
  ASSERT_EQ(tip.size(), 5u);
  EXPECT_EQ(tip[0].utf8.rfind("2026年9月21日 (月)", 0), 0u);
  const uint8_t rokuyo = month.Rules().GetRokuyo(k20260921);
  // The rokuyo is read from the rules and must be nonzero for the title to carry it.
  ASSERT_NE(rokuyo, 0);
  EXPECT_EQ(tip[0].utf8,
            std::string("2026年9月21日 (月) ") + RokuyoNames[rokuyo]);
  EXPECT_EQ(tip[1].cp932, Sjis("高橋年休"));
  EXPECT_EQ(tip[2].cp932, Sjis("\"至急\"連絡 A室"));
  EXPECT_EQ(tip[3].cp932, Sjis("敬老の日"));
  EXPECT_EQ(tip[4].utf8, "(詳細メモあり)");
  // A day without anything: the date line alone.
  EXPECT_EQ(DayTooltip(month, k20260925 + 1).size(), 1u);
}

TEST(NoteMark, DrawnOnlyOnDaysWithANote) {
  TMonthlyCalendar month;
  month.SetJuliusDay(k20260925);
  month.SetClientSize(350, 250);
  // Counts the fills drawn in the mark colour in a fresh render.
  const auto marks = [&] {
    int count = 0;
    for (const DrawOp& op : month.Render()) {
      if (const auto* fill = std::get_if<DrawFill>(&op)) {
        count += fill->color == kNoteMarkColor ? 1 : 0;
      }
    }
    return count;
  };
  EXPECT_EQ(marks(), 0);
  month.HasDayNote = [](int32_t julius) {
    return julius == k20260925 - 1 || julius == k20260925 - 2;
  };
  month.Redraw();
  EXPECT_EQ(marks(), 2);
  // On the current (inverted) day the mark takes the background colour.
  month.SetJuliusDay(k20260925 - 1);
  EXPECT_EQ(marks(), 1);
  // A 3x3 cell cannot hold the minimum side of 4 plus its margin.
  EXPECT_EQ(NoteMarkRect(TRect{0, 0, 3, 3}), TRect{});
}

}  // namespace
}  // namespace velta
