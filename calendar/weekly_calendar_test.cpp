/*
 * Checks the week strip's row order for several first weekdays, its labels, draw list, presses and
 * keys, then the day view's bands, number colour and keys, all around the same fixed day.
 */
#include "calendar/weekly_calendar.h"

#include <gtest/gtest.h>

#include <string>

#include "calendar/cp932_for_test.h"
#include "calendar/daily_calendar.h"

namespace velta {
namespace {

using testing::Sjis;

// This is the day number that JuliusToDate turns into 1998-11-18.
constexpr int32_t k19981118 = 2451136;  // a Wednesday

TEST(WeeklyCalendar, Defaults) {
  TWeeklyCalendar calendar;
  EXPECT_EQ(calendar.FirstDayOfWeek(), dowSun);
  EXPECT_EQ(calendar.BorderColor(), clInfoText);
  EXPECT_EQ(calendar.Color(), clInfoBk);
}

TEST(WeeklyCalendar, RowsRunFromTheFirstDayOfWeek) {
  struct Case {
    const char* name;
    TDayOfWeek first;
    CivilDate first_row, last_row;
    int32_t current_row;
    const char* first_label;
  };
  // current_row is where 11/18 falls in each week: a Thursday start puts it last, since that week
  // runs from 11/12 to 11/18.
  const Case kCases[] = {
      {"sunday-first", dowSun, {1998, 11, 15}, {1998, 11, 21}, 3, "11/15(日) "},
      {"monday-first", dowMon, {1998, 11, 16}, {1998, 11, 22}, 2, "11/16(月) "},
      {"wednesday-first",
       dowWed,
       {1998, 11, 18},
       {1998, 11, 24},
       0,
       "11/18(水) "},
      {"thursday-first",
       dowThu,
       {1998, 11, 12},
       {1998, 11, 18},
       6,
       "11/12(木) "},
  };
  for (const Case& c : kCases) {
    TWeeklyCalendar calendar;
    calendar.SetJuliusDay(k19981118);
    calendar.SetFirstDayOfWeek(c.first);
    calendar.SetClientSize(700, 200);
    EXPECT_EQ(JuliusToDate(calendar.WeekStart()), c.first_row) << c.name;
    EXPECT_EQ(JuliusToDate(calendar.WeekStart() + 6), c.last_row) << c.name;
    std::string utf8, cp932;
    calendar.RowLabel(0, utf8, cp932);
    EXPECT_EQ(utf8, c.first_label) << c.name;

    // The current row is the one filled block besides the background.
    const DrawList list = calendar.Render();
    int fills = 0;
    for (const DrawOp& op : list) {
      if (const auto* fill = std::get_if<DrawFill>(&op)) {
        // The first fill is the background; with no notes the only other fill is the current row,
        // in the label's font colour, which is clBlack for this day without lists.
        if (++fills == 2) {
          EXPECT_EQ(fill->rect, calendar.RowRect(c.current_row)) << c.name;
          EXPECT_EQ(fill->color, clBlack) << c.name;
        }
      }
    }
    EXPECT_EQ(fills, 2) << c.name;
  }
}

TEST(WeeklyCalendar, LabelsCarryTheDayTexts) {
  TWeeklyCalendar calendar;
  calendar.SetJuliusDay(k19981118);
  calendar.SetHolidayList({Sjis("11,23,勤労感謝の日")});
  // The two entries on 11/18 are joined with a comma, and the one holding a space, on 11/19, comes
  // out quoted.
  calendar.SetSpecialDayList({Sjis("11,18,山田出張"), Sjis("11,18,佐藤休み"),
                              Sjis("11,19,山田 会議")});
  calendar.SetClientSize(700, 200);
  const DrawList list = calendar.Render();
  std::vector<const DrawText*> labels;
  int lines = 0;
  for (const DrawOp& op : list) {
    if (const auto* text = std::get_if<DrawText>(&op)) labels.push_back(text);
    // Line i runs along the bottom of row i across the whole 700-pixel width, in the default
    // border colour.
    if (const auto* line = std::get_if<DrawLine>(&op)) {
      EXPECT_EQ(line->color, clInfoText);
      EXPECT_EQ(line->y1, calendar.RowRect(lines).bottom);
      EXPECT_EQ(line->x2, 700);
      ++lines;
    }
  }
  EXPECT_EQ(lines, 6);
  ASSERT_EQ(labels.size(), 7u);
  // Row 3 is 11/18 in the default Sunday-first week; its label takes Color(), which the
  // constructor sets to clInfoBk, and the special-day font.
  EXPECT_EQ(labels[3]->utf8, "11/18(水) ");
  EXPECT_EQ(labels[3]->cp932, Sjis("山田出張,佐藤休み"));
  EXPECT_EQ(labels[3]->color, clInfoBk);  // inverted row
  EXPECT_EQ(labels[3]->font_index, kSpecialDayFont);
  EXPECT_EQ(labels[4]->cp932, Sjis("\"山田 会議\""));
  EXPECT_EQ(labels[0]->cp932, "");  // a Sunday without texts
  EXPECT_EQ(labels[0]->font_index, kSundayFont);
  EXPECT_EQ(labels[6]->font_index, kSaturdayFont);
  EXPECT_EQ(labels[0]->align, TTextAlign::kLeftMiddle);
  // Long labels are elided rather than clipped.
  EXPECT_FALSE(labels[0]->clip);
}

TEST(WeeklyCalendar, PressesSelectTheRowUnderThePointer) {
  struct Case {
    const char* name;
    int32_t height, y;
    int32_t row;
  };
  // Each row is 140 / 7 = 20 pixels: y = 139 gives 973 / 140 = 6, y = 150 gives 7 and is clamped
  // to 6, and y = 19 still falls in row 0.
  const Case kCases[] = {
      {"y70-of-140", 140, 70, 3},    {"top", 140, 0, 0},
      {"bottom-pixel", 140, 139, 6}, {"below-area", 140, 150, 6},
      {"row-boundary", 140, 20, 1},  {"just-above-boundary", 140, 19, 0},
  };
  for (const Case& c : kCases) {
    TWeeklyCalendar calendar;
    calendar.SetJuliusDay(k19981118);
    calendar.SetClientSize(300, c.height);
    calendar.MouseDown(5, c.y);
    EXPECT_EQ(calendar.JuliusDay(), calendar.WeekStart() + c.row) << c.name;
    // A press inside the shown week keeps that week, so WeekStart stays the Sunday three days
    // before.
    EXPECT_EQ(calendar.WeekStart(), k19981118 - 3) << c.name;
  }
  // MouseDown must return early when the height is not positive.
  TWeeklyCalendar empty;
  empty.SetJuliusDay(k19981118);
  empty.MouseDown(5, 5);  // no client area: nothing to hit
  EXPECT_EQ(empty.JuliusDay(), k19981118);
}

TEST(WeeklyCalendar, KeysMoveByDayAndWeek) {
  struct Case {
    const char* name;
    int32_t start;
    TCalKey key;
    bool handled;
    int32_t expected;
  };
  // This is 11/21, the last row of a Sunday-first week.
  const int32_t saturday = k19981118 + 3;
  // Down from the last row still moves a day, out of the shown week; Left is left to the caller,
  // with the day unchanged.
  const Case kCases[] = {
      {"up", k19981118, TCalKey::kUp, true, k19981118 - 1},
      {"down", k19981118, TCalKey::kDown, true, k19981118 + 1},
      {"page-up", k19981118, TCalKey::kPageUp, true, k19981118 - 7},
      {"page-down", k19981118, TCalKey::kPageDown, true, k19981118 + 7},
      {"down-from-last-row", saturday, TCalKey::kDown, true, saturday + 1},
      {"left-unhandled", k19981118, TCalKey::kLeft, false, k19981118},
  };
  for (const Case& c : kCases) {
    TWeeklyCalendar calendar;
    calendar.SetJuliusDay(c.start);
    EXPECT_EQ(calendar.KeyDown(c.key), c.handled) << c.name;
    EXPECT_EQ(calendar.JuliusDay(), c.expected) << c.name;
  }
  TWeeklyCalendar calendar;
  calendar.SetJuliusDay(saturday);
  // Stepping past Saturday recomputes WeekStart, so the new Sunday becomes row 0.
  calendar.NextDay();
  EXPECT_EQ(calendar.WeekStart(), calendar.JuliusDay());  // new first row
}

TEST(DailyCalendar, BandsTitleAndNumber) {
  TDailyCalendar calendar;
  calendar.SetJuliusDay(k19981118);
  calendar.SetClientSize(300, 250);
  EXPECT_EQ(calendar.Title(), "1998年11月18日 (水)");
  // At 300 by 250 the title band is 32 pixels high, matching the title's cell height below, and
  // the number band is 200; the bands overlap.
  EXPECT_EQ(calendar.TitleRect(), (TRect{0, 5, 300, 37}));
  EXPECT_EQ(calendar.NumberRect(), (TRect{0, 25, 300, 225}));
  EXPECT_EQ(calendar.TextRect(), (TRect{0, 213, 300, 245}));

  const DrawList list = calendar.Render();
  ASSERT_EQ(list.size(), 3u);  // fill, title, number: no texts band
  const auto& title = std::get<DrawText>(list[1]);
  EXPECT_EQ(title.cell_height, 32);
  EXPECT_EQ(title.font_index, kWeekdayFont);
  const auto& number = std::get<DrawText>(list[2]);
  EXPECT_EQ(number.utf8, "18");
  EXPECT_EQ(number.cell_height, 175);
  EXPECT_EQ(number.color, clBlack);
}

TEST(DailyCalendar, NumberTakesTheClassColour) {
  struct Case {
    const char* name;
    bool with_entry;
    TColor colour;
  };
  // 2001-12-23, 天皇誕生日, is a Sunday.
  const Case kCases[] = {{"sunday-holiday", false, clRed},
                         {"holiday-with-entry", true, clGreen}};
  for (const Case& c : kCases) {
    TDailyCalendar calendar;
    calendar.SetDate(2001, 12, 23);
    TCalExFont holiday = calendar.Fonts().Holiday();
    holiday.color = 0x0000C0;  // tell the holiday font from the Sunday font
    calendar.Fonts().SetHoliday(holiday);
    calendar.SetHolidayList({Sjis("12,23,天皇誕生日")});
    if (c.with_entry) calendar.SetSpecialDayList({Sjis("12,23,山田出張")});
    calendar.SetClientSize(300, 250);
    const DrawList list = calendar.Render();
    // With an entry the list gains a second text: the special entry first, then the holiday.
    ASSERT_EQ(list.size(), c.with_entry ? 5u : 4u) << c.name;
    const auto& number = std::get<DrawText>(list[2]);
    // An entry makes the number take the special colour over the holiday's; without one, the
    // holiday font's colour wins over the Sunday font's.
    EXPECT_EQ(number.color, c.with_entry ? clGreen : 0x0000C0) << c.name;
    // A single text in the bottom band; two or more, one per line.
    const auto& first = std::get<DrawText>(list[3]);
    if (c.with_entry) {
      EXPECT_EQ(first.cp932, Sjis("山田出張")) << c.name;
      EXPECT_EQ(std::get<DrawText>(list[4]).cp932, Sjis("天皇誕生日"));
      // Two texts split the band, so the first ends above the band's bottom.
      EXPECT_LT(first.rect.bottom, calendar.TextRect().bottom);
    } else {
      EXPECT_EQ(first.rect, calendar.TextRect()) << c.name;
      EXPECT_EQ(first.cp932, Sjis("天皇誕生日")) << c.name;
    }
    // Either way the text is elided to fit.
    EXPECT_TRUE(first.elide) << c.name;
  }
}

TEST(DailyCalendar, UpAndDownMoveByADay) {
  TDailyCalendar calendar;
  calendar.SetJuliusDay(k19981118);
  EXPECT_TRUE(calendar.KeyDown(TCalKey::kUp));
  EXPECT_EQ(calendar.JuliusDay(), k19981118 - 1);
  EXPECT_TRUE(calendar.KeyDown(TCalKey::kDown));
  EXPECT_EQ(calendar.JuliusDay(), k19981118);
  // Unlike the week strip, the day view leaves Page Down unhandled.
  EXPECT_FALSE(calendar.KeyDown(TCalKey::kPageDown));
  EXPECT_EQ(calendar.JuliusDay(), k19981118);
}

}  // namespace
}  // namespace velta
