/*
 * Drives TMonthlyCalendar through its setters, geometry queries, input handlers and Render output:
 * grid layout for several months, hit testing, selection by press and by key, the draw operations
 * each cell emits, and which setters trigger a redraw. Most tests call SetDate and SetClientSize
 * before querying, because cell rectangles, hit tests and drawing depend on both. Drawing checks
 * search the returned DrawList with TextIn and FillOf, so they do not depend on the position of an
 * operation in the list.
 */
#include "calendar/monthly_calendar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/cp932_for_test.h"
#include "calendar/old_calendar.h"

namespace velta {
namespace {

using testing::Sjis;

// Shorthand for the day number of a civil date, for comparison with CellDay and JuliusDay.
int32_t J(int32_t y, uint8_t m, uint8_t d) { return DateToJulius(y, m, d); }

TEST(MonthlyCalendar, Defaults) {
  TMonthlyCalendar calendar;
  EXPECT_EQ(calendar.FirstDayOfWeek(), dowSun);
  EXPECT_FALSE(calendar.ShowNeighbor());
  // 0xC0C0C0 and, below, 0x800000 are the numeric TColor values of the silver and navy defaults.
  EXPECT_EQ(calendar.NeighborColor(), 0xC0C0C0);
  EXPECT_FALSE(calendar.NeighborJump());
  EXPECT_TRUE(calendar.AutoResize());
  EXPECT_FALSE(calendar.FirstRowFirstDay());
  EXPECT_FALSE(calendar.LastRowLastDay());
  EXPECT_EQ(calendar.DayOfWeekBkColor(), 0x800000);
  EXPECT_FALSE(calendar.ShowRokuyo());
}

TEST(MonthlyCalendar, FirstCellDayAndRowCount) {
  struct Case {
    const char* name;
    CivilDate day;
    TDayOfWeek first_day_of_week;
    bool auto_resize, first_row_first_day, last_row_last_day;
    CivilDate first_cell;
    int32_t rows;
  };
  // February 2009 opens on a Sunday. With FirstRowFirstDay off, the 1st drops to the second week
  // row, so a January week, four February weeks and a March week give 7 rows with the header. With
  // both tight flags, the four February weeks alone give 5. February 2010 opens on a Monday, so
  // Jan 31 fills column 0 and Feb 28 starts a fifth week: 6 rows. With Monday first, Sunday Feb 1
  // sits in column 6 after Jan 26.
  const Case kCases[] = {
      {"feb-2009", {2009, 2, 14}, dowSun, true, false, false, {2009, 1, 25}, 7},
      {"feb-2009-both-rows-tight",
       {2009, 2, 14},
       dowSun,
       true,
       true,
       true,
       {2009, 2, 1},
       5},
      {"feb-2010", {2010, 2, 1}, dowSun, true, false, false, {2010, 1, 31}, 6},
      {"feb-2010-no-autoresize",
       {2010, 2, 1},
       dowSun,
       false,
       false,
       false,
       {2010, 1, 31},
       7},
      {"feb-2009-no-autoresize-tight",
       {2009, 2, 1},
       dowSun,
       false,
       true,
       true,
       {2009, 2, 1},
       7},
      {"feb-2009-monday-first",
       {2009, 2, 1},
       dowMon,
       true,
       false,
       false,
       {2009, 1, 26},
       6},
      {"oct-1582-reform-month",
       {1582, 10, 4},
       dowSun,
       true,
       false,
       false,
       {1582, 9, 30},
       5},
  };
  // Starting on Sep 30, the October 1582 case fits in four week rows, which a full 31-day month
  // beginning in column 1 would not.
  for (const Case& c : kCases) {
    TMonthlyCalendar calendar;
    calendar.SetDate(c.day.year, c.day.month, c.day.day);
    calendar.SetFirstDayOfWeek(c.first_day_of_week);
    calendar.SetAutoResize(c.auto_resize);
    calendar.SetFirstRowFirstDay(c.first_row_first_day);
    calendar.SetLastRowLastDay(c.last_row_last_day);
    EXPECT_EQ(JuliusToDate(calendar.FirstCellDay()), c.first_cell) << c.name;
    EXPECT_EQ(calendar.RowCount(), c.rows) << c.name;
  }
}

// CellDay is FirstCellDay + 7 * row + column - 7; for (6, 6) that is Jan 25 + 41 days, which is
// Mar 7.
TEST(MonthlyCalendar, Feb2009RowsRunFromJanuaryIntoMarch) {
  TMonthlyCalendar calendar;
  calendar.SetDate(2009, 2, 14);
  EXPECT_EQ(calendar.CellDay(0, 1), J(2009, 1, 25));
  EXPECT_EQ(calendar.CellDay(6, 1), J(2009, 1, 31));
  EXPECT_EQ(calendar.CellDay(0, 6), J(2009, 3, 1));
  EXPECT_EQ(calendar.CellDay(6, 6), J(2009, 3, 7));
}

TEST(MonthlyCalendar, CellsTileTheClientArea) {
  TMonthlyCalendar calendar;
  calendar.SetDate(2009, 2, 14);
  calendar.SetClientSize(350, 250);
  const int32_t rows = calendar.RowCount();
  // Adjacent cells share their edges, with no gap or overlap, across every row and column
  // including the header.
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t column = 0; column < 7; ++column) {
      const TRect r = calendar.CellRect(column, row);
      if (column > 0) {
        EXPECT_EQ(r.left, calendar.CellRect(column - 1, row).right);
      }
      if (row > 0) {
        EXPECT_EQ(r.top, calendar.CellRect(column, row - 1).bottom);
      }
    }
  }
  // At 350 wide each column is 350 / 7 = 50 pixels. The header is 35 high and the last row runs
  // from 214 to 250, so the grid ends exactly on the client edges.
  EXPECT_EQ(calendar.CellRect(0, 0), (TRect{0, 0, 50, 35}));
  EXPECT_EQ(calendar.CellRect(6, rows - 1), (TRect{300, 214, 350, 250}));
}

// At 350 x 250, (175, 125) falls in column 3 and, with rows about 35.7 high, in row 3. A point at
// x 351 on a 352-wide area is reported as column 6 rather than past it. Areas only 6 pixels across
// cannot fit seven cells, so they give no hit.
TEST(MonthlyCalendar, CellAtClampsToTheLastColumnAndRow) {
  struct Case {
    const char* name;
    int32_t width, height, x, y;
    bool hit;
    TGridCell cell;
  };
  // February 2009: seven rows.
  const Case kCases[] = {
      {"origin", 350, 250, 0, 0, true, {0, 0}},
      {"right-edge", 352, 250, 351, 40, true, {6, 1}},
      {"bottom-right", 350, 250, 349, 249, true, {6, 6}},
      {"middle", 350, 250, 175, 125, true, {3, 3}},
      {"too-narrow", 6, 250, 3, 40, false, {}},
      {"too-low", 350, 6, 3, 3, false, {}},
      {"left-of-area", 350, 250, -1, 40, false, {}},
  };
  for (const Case& c : kCases) {
    TMonthlyCalendar calendar;
    calendar.SetDate(2009, 2, 14);
    calendar.SetClientSize(c.width, c.height);
    const auto cell = calendar.CellAt(c.x, c.y);
    // ASSERT ends the case before an empty optional could be dereferenced.
    ASSERT_EQ(cell.has_value(), c.hit) << c.name;
    if (c.hit) {
      EXPECT_EQ(*cell, c.cell) << c.name;
    }
  }
}

// (25, 40) is the neighbour Jan 25 and (25, 80) is Feb 1. A neighbour press changes the date only
// with NeighborJump on, and ShowNeighbor does not matter: the hidden Jan 25 is still reached. A
// press in the header leaves Feb 14 selected.
TEST(MonthlyCalendar, PressesSelectDaysAndNeighborJumpGuardsNeighbours) {
  struct Case {
    const char* name;
    bool neighbor_jump;
    bool show_neighbor;
    int32_t x, y;
    CivilDate expected;
  };
  // February 2009 at 350 x 250: cells of 50 x 35; row 1 is 01-25..01-31.
  const Case kCases[] = {
      {"header-does-nothing", true, true, 60, 10, {2009, 2, 14}},
      {"own-month", false, true, 25, 80, {2009, 2, 1}},
      {"neighbour-refused", false, true, 25, 40, {2009, 2, 14}},
      {"neighbour-jumps", true, true, 25, 40, {2009, 1, 25}},
      {"hidden-neighbour-jumps", true, false, 25, 40, {2009, 1, 25}},
      {"last-row-neighbour", true, true, 340, 240, {2009, 3, 7}},
      {"right-edge", false, true, 349, 80, {2009, 2, 7}},
  };
  for (const Case& c : kCases) {
    TMonthlyCalendar calendar;
    calendar.SetDate(2009, 2, 14);
    calendar.SetClientSize(350, 250);
    calendar.SetNeighborJump(c.neighbor_jump);
    calendar.SetShowNeighbor(c.show_neighbor);
    calendar.MouseDown(c.x, c.y);
    EXPECT_EQ(JuliusToDate(calendar.JuliusDay()), c.expected) << c.name;
  }
}

// Arrows move by one day or seven and cross month ends, such as the leap day 2000-02-29. Page Up
// and Page Down keep the day of month but clamp it to the target month's length, so Mar 31 goes to
// Feb 29 and 2001-01-31 goes to Feb 28.
TEST(MonthlyCalendar, KeysMoveByDayWeekAndMonth) {
  struct Case {
    const char* name;
    CivilDate start;
    TCalKey key;
    CivilDate expected;
  };
  const Case kCases[] = {
      {"right", {2000, 2, 29}, TCalKey::kRight, {2000, 3, 1}},
      {"left", {2000, 3, 1}, TCalKey::kLeft, {2000, 2, 29}},
      {"up", {2000, 3, 5}, TCalKey::kUp, {2000, 2, 27}},
      {"down", {2000, 2, 27}, TCalKey::kDown, {2000, 3, 5}},
      {"page-up", {2000, 3, 31}, TCalKey::kPageUp, {2000, 2, 29}},
      {"page-down", {2001, 1, 31}, TCalKey::kPageDown, {2001, 2, 28}},
  };
  for (const Case& c : kCases) {
    TMonthlyCalendar calendar;
    calendar.SetDate(c.start.year, c.start.month, c.start.day);
    int changes = 0;
    calendar.OnDayChange = [&](int32_t, uint8_t, uint8_t) { ++changes; };
    // Each key must report itself handled and fire OnDayChange exactly once.
    EXPECT_TRUE(calendar.KeyDown(c.key)) << c.name;
    EXPECT_EQ(JuliusToDate(calendar.JuliusDay()), c.expected) << c.name;
    EXPECT_EQ(changes, 1) << c.name;
  }
}

// The text operation of a cell, if any.
const DrawText* TextIn(const DrawList& list, const TRect& cell,
                       const std::string& utf8) {
  // Returns the first text operation with exactly this UTF-8 string whose top-left corner lies
  // inside the cell, or nullptr when none matches.
  for (const DrawOp& op : list) {
    const auto* text = std::get_if<DrawText>(&op);
    if (text && text->utf8 == utf8 &&
        cell.Contains(text->rect.left, text->rect.top)) {
      return text;
    }
  }
  return nullptr;
}

// Matches a fill only by its exact rectangle, so a fill that spans more than one cell is not found
// for any single cell.
const DrawFill* FillOf(const DrawList& list, const TRect& rect) {
  for (const DrawOp& op : list) {
    const auto* fill = std::get_if<DrawFill>(&op);
    if (fill && fill->rect == rect) return fill;
  }
  return nullptr;
}

// Feb 1 2009 is current. Feb 5 (column 4, row 2) is a special day and Feb 11 (column 3, row 3) a
// holiday, each given as a Sjis-encoded list line.
TEST(MonthlyCalendar, DrawsHeaderCurrentDayNeighboursAndClasses) {
  TMonthlyCalendar calendar;
  calendar.SetDate(2009, 2, 1);  // a Sunday
  calendar.SetClientSize(350, 250);
  calendar.SetShowNeighbor(true);
  calendar.SetNeighborColor(0xAEAEAE);
  calendar.SetHolidayList({Sjis("2,11,建国の日")});
  calendar.SetSpecialDayList({Sjis("2,5,山田出張")});
  const DrawList list = calendar.Render();

  // A clWindow fill over the whole client area forms the background.
  const DrawFill* background = FillOf(list, {0, 0, 350, 250});
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->color, clWindow);

  const TRect header = calendar.CellRect(0, 0);
  ASSERT_NE(FillOf(list, header), nullptr);
  EXPECT_EQ(FillOf(list, header)->color, clNavy);
  // Sunday's header text sits in column 0 because the first day of week defaults to Sunday.
  const DrawText* sunday = TextIn(list, header, "日");
  ASSERT_NE(sunday, nullptr);
  EXPECT_EQ(sunday->font_index, kDayOfWeekFont);

  // 2009-02-01 sits in row 2, column 0: a red block with digits in Color.
  const TRect current = calendar.CellRect(0, 2);
  ASSERT_NE(FillOf(list, current), nullptr);
  EXPECT_EQ(FillOf(list, current)->color, clRed);
  const DrawText* one = TextIn(list, current, "1");
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->color, clWindow);
  EXPECT_EQ(one->or_mask, clNone);

  // Special days and holidays are told apart by font index, not by colour.
  const DrawText* special = TextIn(list, calendar.CellRect(4, 2), "5");
  ASSERT_NE(special, nullptr);
  EXPECT_EQ(special->font_index, kSpecialDayFont);
  const DrawText* holiday = TextIn(list, calendar.CellRect(3, 3), "11");
  ASSERT_NE(holiday, nullptr);
  EXPECT_EQ(holiday->font_index, kHolidayFont);
  const DrawText* saturday = TextIn(list, calendar.CellRect(6, 2), "7");
  ASSERT_NE(saturday, nullptr);
  EXPECT_EQ(saturday->color, clBlue);

  // Row 1 is 01-25..01-31: neighbours, dimmed by OR.
  const DrawText* neighbour = TextIn(list, calendar.CellRect(0, 1), "25");
  // The neighbour keeps its weekday colour, red for Sunday, and is dimmed only through or_mask,
  // which carries NeighborColor. The current day above has or_mask clNone.
  ASSERT_NE(neighbour, nullptr);
  EXPECT_EQ(neighbour->color, clRed);
  EXPECT_EQ(neighbour->or_mask, 0xAEAEAE);

  calendar.SetShowNeighbor(false);
  // With ShowNeighbor off, the neighbour cell gets no number at all.
  EXPECT_EQ(TextIn(calendar.Render(), calendar.CellRect(0, 1), "25"), nullptr);
}

TEST(MonthlyCalendar, MondayFirstPutsMondayInTheFirstHeaderCell) {
  TMonthlyCalendar calendar;
  calendar.SetDate(2009, 2, 1);
  calendar.SetFirstDayOfWeek(dowMon);
  calendar.SetClientSize(350, 250);
  const DrawList list = calendar.Render();
  EXPECT_NE(TextIn(list, calendar.CellRect(0, 0), "月"), nullptr);
  EXPECT_NE(TextIn(list, calendar.CellRect(6, 0), "日"), nullptr);
  // The first cell, Jan 26 2009, is a Monday, which JuliusWeekday numbers 2.
  EXPECT_EQ(JuliusWeekday(calendar.FirstCellDay()), 2);
}

// January 2001 starts on a Monday, so the first cell is 2000-12-31 and the 24th lies 24 days on:
// row 1 + 3, column 3.
TEST(MonthlyCalendar, RokuyoStripUnderTheNumber) {
  TMonthlyCalendar calendar;
  calendar.SetDate(2001, 1, 24);  // 大安 by the old-calendar table
  calendar.SetShowRokuyo(true);
  calendar.SetClientSize(350, 280);
  const DrawList list = calendar.Render();
  const int32_t julius = calendar.JuliusDay();
  const std::string name = RokuyoNames[Rokuyo(julius)];
  ASSERT_NE(Rokuyo(julius), 0);

  const TRect cell = calendar.CellRect(3, 4);  // Wednesday of row 4
  ASSERT_EQ(calendar.CellDay(3, 4), julius);
  const DrawText* strip = TextIn(list, cell, name);
  ASSERT_NE(strip, nullptr);
  // The rokuyo strip takes the bottom 13 pixels of the cell and is clipped. The day number's
  // rectangle ends where the strip begins.
  EXPECT_EQ(strip->rect,
            (TRect{cell.left, cell.bottom - 13, cell.right, cell.bottom}));
  EXPECT_EQ(strip->color, clWindow);  // current day: inverted
  EXPECT_TRUE(strip->clip);
  const DrawText* number = TextIn(list, cell, "24");
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->rect.bottom, cell.bottom - 13);

  // Outside the table the number fills the whole cell.
  calendar.SetDate(2020, 1, 1);
  // 2020 lies past JDOLDCAL's last covered day, where Rokuyo gives 0. The number rectangle is then
  // the full cell even though the extended table would cover this date. 2020-01-01 is a Wednesday
  // in row 1.
  const TRect first = calendar.CellRect(3, 1);
  const DrawList later = calendar.Render();
  const DrawText* plain = TextIn(later, first, "1");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->rect, first);
}

// Setters that go through SetAndRedraw fire OnRedraw once per actual change. SetNeighborJump only
// stores its flag, and setting ShowRokuyo again to its current value fires nothing.
TEST(MonthlyCalendar, SettersRedrawExceptNeighborJump) {
  TMonthlyCalendar calendar;
  int redraws = 0;
  calendar.OnRedraw = [&] { ++redraws; };
  calendar.SetNeighborJump(true);
  EXPECT_EQ(redraws, 0);
  calendar.SetShowNeighbor(true);
  calendar.SetFirstDayOfWeek(dowSat);
  calendar.SetDayOfWeekBkColor(clBlack);
  calendar.SetShowRokuyo(true);
  EXPECT_EQ(redraws, 4);
  calendar.SetShowRokuyo(true);
  EXPECT_EQ(redraws, 4);
}

}  // namespace
}  // namespace velta
