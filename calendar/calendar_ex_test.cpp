/*
 * Checks the state shared by all views through TDailyCalendar, and draws the monthly and weekly
 * views at the range limits. Recorder hooks OnRedraw and OnDayChange into one ordered event list,
 * so tests can assert both how many notifications a change raises and in what order. Each table
 * test builds a fresh calendar per case, moves it with SetDate, applies one write through a
 * function pointer and compares the date read back by DateOf; a failing case is named by its
 * `name` field.
 */
#include "calendar/calendar_ex.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "calendar/cp932_for_test.h"
#include "calendar/daily_calendar.h"
#include "calendar/monthly_calendar.h"
#include "calendar/weekly_calendar.h"

namespace velta {
namespace {

using testing::Sjis;

// Records redraws and day changes in order.
struct Recorder {
  // Both lambdas capture `this`, so the recorder must stay in place for as long as the calendar
  // can raise events; binding replaces any handler bound before.
  explicit Recorder(TCustomCalendarEx& calendar) {
    calendar.OnRedraw = [this] { events.push_back("redraw"); };
    // A day change is logged as year-month-day without zero padding, so 2000-01-01 appears as
    // "2000-1-1".
    calendar.OnDayChange = [this](int32_t y, uint8_t m, uint8_t d) {
      events.push_back(std::to_string(y) + "-" + std::to_string(m) + "-" +
                       std::to_string(d));
    };
  }
  std::vector<std::string> events;
};

CivilDate DateOf(const TCustomCalendarEx& c) {
  return {c.Year(), c.Month(), c.Day()};
}

TEST(CustomCalendarEx, StartsOnTodayWithDefaults) {
  // Reading the clock before and after construction lets the test pass when midnight falls between
  // the two readings.
  const int32_t before = DateTimeToJulius(std::chrono::system_clock::now());
  TDailyCalendar calendar;
  const int32_t after = DateTimeToJulius(std::chrono::system_clock::now());
  EXPECT_TRUE(calendar.JuliusDay() == before || calendar.JuliusDay() == after);
  EXPECT_EQ(calendar.Color(), clWindow);
  EXPECT_TRUE(calendar.AutoEquinox());
  EXPECT_TRUE(calendar.AutoFurikae());
  EXPECT_FALSE(calendar.Fonts().Synchronize());
  const TColor colours[] = {clBlack, clBlue,  clRed,  clWhite,
                            clRed,   clGreen, clBlack};
  // The expected colours follow the font index order, so entry i is the default colour of Font(i).
  for (int i = 0; i < TCalExFonts::kCount; ++i) {
    EXPECT_EQ(calendar.Fonts().Font(i).color, colours[i]) << i;
  }
  EXPECT_EQ(calendar.Fonts().Rokuyo().height, -13);
  EXPECT_EQ(calendar.WeekdayNames()[3], "水");
}

TEST(CustomCalendarEx, OneDayChangeAfterTheRedrawPerRealChange) {
  TDailyCalendar calendar;
  // Day 2451136 is 1998-11-18 and 2451545 is 2000-01-01; the recorder is attached after this first
  // set, so only the later calls are logged.
  calendar.SetJuliusDay(2451136);
  Recorder recorder(calendar);
  // An unchanged day raises neither a redraw nor a day change.
  calendar.SetJuliusDay(2451136);
  EXPECT_TRUE(recorder.events.empty());
  calendar.SetJuliusDay(2451545);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"redraw", "2000-1-1"}));

  // A handler that sets the reported day again ends the recursion.
  calendar.OnDayChange = [&](int32_t y, uint8_t m, uint8_t d) {
    recorder.events.push_back("handler");
    // The day just reported is an unchanged value, so SetJuliusDay returns without another redraw
    // or OnDayChange.
    calendar.SetDate(y, m, d);
  };
  recorder.events.clear();
  calendar.NextDay();
  // This handler replaced the recorder's, so the day change shows up as "handler", after the
  // single redraw of NextDay.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"redraw", "handler"}));
}

TEST(CustomCalendarEx, PartWritesIgnoreDatesThatDoNotExist) {
  struct Case {
    const char* name;
    CivilDate start;
    void (*write)(TCustomCalendarEx&);
    CivilDate expected;
  };
  // Part setters leave a date that does not exist untouched, with no clamping, while SetDate rolls
  // over: 2000 is a leap year, so 2000-02-30 is the day after 02-29, that is 03-01. NextMonth and
  // PrevMonth clamp the day instead, so 2001-01-31 gives 2001-02-28. Day and week steps count real
  // days across the 1582 reform, so a week back from 1582-10-15 passes 10-04 and lands on 09-28.
  const Case kCases[] = {
      {"month-2-on-jan-31",
       {2001, 1, 31},
       [](auto& c) { c.SetMonth(2); },
       {2001, 1, 31}},
      {"year-2001-on-feb-29",
       {2000, 2, 29},
       [](auto& c) { c.SetYear(2001); },
       {2000, 2, 29}},
      {"day-31-in-april",
       {2000, 4, 10},
       [](auto& c) { c.SetDay(31); },
       {2000, 4, 10}},
      {"month-13",
       {2000, 4, 10},
       [](auto& c) { c.SetMonth(13); },
       {2000, 4, 10}},
      {"day-valid",
       {2000, 4, 10},
       [](auto& c) { c.SetDay(30); },
       {2000, 4, 30}},
      {"year-valid",
       {2000, 2, 28},
       [](auto& c) { c.SetYear(-44); },
       {-44, 2, 28}},
      {"setdate-rolls-over",
       {2000, 1, 1},
       [](auto& c) { c.SetDate(2000, 2, 30); },
       {2000, 3, 1}},
      {"next-month-clamps",
       {2001, 1, 31},
       [](auto& c) { c.NextMonth(); },
       {2001, 2, 28}},
      {"prev-month-clamps-leap",
       {2000, 3, 31},
       [](auto& c) { c.PrevMonth(); },
       {2000, 2, 29}},
      {"next-month-wraps-year",
       {1999, 12, 15},
       [](auto& c) { c.NextMonth(); },
       {2000, 1, 15}},
      {"prev-month-wraps-year",
       {2000, 1, 15},
       [](auto& c) { c.PrevMonth(); },
       {1999, 12, 15}},
      {"next-week", {2000, 2, 27}, [](auto& c) { c.NextWeek(); }, {2000, 3, 5}},
      {"prev-week", {2000, 3, 5}, [](auto& c) { c.PrevWeek(); }, {2000, 2, 27}},
      {"next-day-across-reform",
       {1582, 10, 4},
       [](auto& c) { c.NextDay(); },
       {1582, 10, 15}},
      {"prev-week-across-reform",
       {1582, 10, 15},
       [](auto& c) { c.PrevWeek(); },
       {1582, 9, 28}},
  };
  for (const Case& c : kCases) {
    TDailyCalendar calendar;
    calendar.SetDate(c.start.year, c.start.month, c.start.day);
    c.write(calendar);
    EXPECT_EQ(DateOf(calendar), c.expected) << c.name;
  }
}

TEST(CustomCalendarEx, ReformGapRaisesAndKeepsTheDay) {
  struct Case {
    const char* name;
    CivilDate start;
    void (*write)(TCustomCalendarEx&);
  };
  // Every write lands inside 1582-10-05..14: SetMonth(10) on 09-07 asks for 10-07, SetYear(1582)
  // on 1583-10-14 asks for 1582-10-14, and the month steps from 09-10 and 11-14 land on 10-10 and
  // 10-14.
  const Case kCases[] = {
      {"setdate", {1582, 9, 1}, [](auto& c) { c.SetDate(1582, 10, 10); }},
      {"month", {1582, 9, 7}, [](auto& c) { c.SetMonth(10); }},
      {"day", {1582, 10, 4}, [](auto& c) { c.SetDay(5); }},
      {"year", {1583, 10, 14}, [](auto& c) { c.SetYear(1582); }},
      {"next-month", {1582, 9, 10}, [](auto& c) { c.NextMonth(); }},
      {"prev-month", {1582, 11, 14}, [](auto& c) { c.PrevMonth(); }},
  };
  for (const Case& c : kCases) {
    TDailyCalendar calendar;
    // A non-empty client area makes Render return cells, so drawing can be checked after the
    // throw.
    calendar.SetClientSize(300, 250);
    calendar.SetDate(c.start.year, c.start.month, c.start.day);
    // Attached after the starting date, so only events of the failing write could be logged.
    Recorder recorder(calendar);
    EXPECT_THROW(c.write(calendar), EJuliusError) << c.name;
    EXPECT_EQ(DateOf(calendar), c.start) << c.name;
    EXPECT_TRUE(recorder.events.empty()) << c.name;
    EXPECT_FALSE(calendar.Render().empty()) << c.name;
  }
}

TEST(CustomCalendarEx, DayNumbersOutsideTheRangeAreRefused) {
  TDailyCalendar calendar;
  EXPECT_THROW(calendar.SetJuliusDay(INT32_MAX), EJuliusError);
  calendar.SetJuliusDay(kMaxCalendarJulius);
  // A step past either limit throws and leaves the day on that limit.
  EXPECT_THROW(calendar.NextDay(), EJuliusError);
  EXPECT_EQ(calendar.JuliusDay(), kMaxCalendarJulius);
  calendar.SetJuliusDay(kMinCalendarJulius);
  EXPECT_THROW(calendar.PrevWeek(), EJuliusError);
  calendar.SetClientSize(300, 250);
  EXPECT_FALSE(calendar.Render().empty());

  // The views around the limits still draw.
  for (int32_t julius : {kMinCalendarJulius, kMaxCalendarJulius}) {
    TMonthlyCalendar month;
    month.SetJuliusDay(julius);
    // Neighbour days, rokuyo and holiday lines of three, four and six fields are all switched on
    // before drawing at each limit.
    month.SetShowNeighbor(true);
    month.SetShowRokuyo(true);
    month.SetHolidayList({"1,1,x", "1,2,3,y", "2000,2,1,2,2,z"});
    month.SetClientSize(350, 250);
    EXPECT_NO_THROW(month.Render()) << julius;
    TWeeklyCalendar week;
    week.SetJuliusDay(julius);
    week.SetClientSize(700, 200);
    EXPECT_NO_THROW(week.Render()) << julius;
  }
}

TEST(CustomCalendarEx, GoTodayUsesTheInjectedClock) {
  TDailyCalendar calendar;
  calendar.SetJuliusDay(2451136);
  calendar.TodayJulius = [] { return 2451545; };
  calendar.GoToday();
  EXPECT_EQ(calendar.JuliusDay(), 2451545);
}

TEST(CustomCalendarEx, EveryChangeOfListSwitchColourOrFontRedrawsOnce) {
  struct Case {
    const char* name;
    void (*change)(TCustomCalendarEx&);
    size_t redraws;
  };
  // Every case starts from a fresh calendar and never changes the day, so all logged events are
  // redraws. Setting a value to its default (AutoEquinox true, clWindow) logs none, and SetFonts
  // logs one even though it replaces every font.
  const Case kCases[] = {
      {"append-special", [](auto& c) { c.AppendSpecialDayLine("1,2,x"); }, 1},
      {"set-special",
       [](auto& c) {
         c.SetSpecialDayList({"1,2,x", "3,4,y"});
       },
       1},
      {"clear-holidays", [](auto& c) { c.SetHolidayList({}); }, 1},
      {"append-holiday", [](auto& c) { c.AppendHolidayLine("1,1,x"); }, 1},
      {"equinox-off", [](auto& c) { c.SetAutoEquinox(false); }, 1},
      {"equinox-unchanged", [](auto& c) { c.SetAutoEquinox(true); }, 0},
      {"furikae-off", [](auto& c) { c.SetAutoFurikae(false); }, 1},
      {"colour", [](auto& c) { c.SetColor(clWhite); }, 1},
      {"colour-unchanged", [](auto& c) { c.SetColor(clWindow); }, 0},
      {"font", [](auto& c) { c.Fonts().SetSunday(TCalExFont{}); }, 1},
      {"fonts", [](auto& c) { c.SetFonts(TCalExFonts()); }, 1},
      {"size", [](auto& c) { c.SetClientSize(10, 10); }, 1},
  };
  for (const Case& c : kCases) {
    TDailyCalendar calendar;
    Recorder recorder(calendar);
    c.change(calendar);
    EXPECT_EQ(recorder.events.size(), c.redraws) << c.name;
  }
}

TEST(CustomCalendarEx, SynchronizedFontsAllTakeTheAssignedFont) {
  TDailyCalendar calendar;
  TCalExFont font;
  font.name = "ＭＳ Ｐゴシック";
  font.height = -20;
  font.color = 0x123456;
  // With Synchronize off, setting one font leaves the others as they were.
  calendar.Fonts().SetHoliday(font);
  EXPECT_EQ(calendar.Fonts().Holiday(), font);
  EXPECT_NE(calendar.Fonts().Weekday(), font);

  // A copy of the set belongs to no calendar.
  int redraws = 0;
  calendar.OnRedraw = [&] { ++redraws; };
  // The copy changes without redrawing the calendar; only SetFonts brings it back, with exactly
  // one redraw.
  TCalExFonts copy = calendar.Fonts();
  copy.SetSunday(font);
  EXPECT_EQ(redraws, 0);
  calendar.SetFonts(copy);
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(calendar.Fonts().Sunday(), font);

  // With Synchronize on, assigning one font gives that value to every one of the kCount fonts.
  calendar.Fonts().SetSynchronize(true);
  calendar.Fonts().SetHoliday(calendar.Fonts().Sunday());
  for (int i = 0; i < TCalExFonts::kCount; ++i) {
    EXPECT_EQ(calendar.Fonts().Font(i), font) << i;
  }
}

TEST(CustomCalendarEx, DayQuestionsFollowTheListsAndNeverThrowForBadLines) {
  TDailyCalendar calendar;
  calendar.SetHolidayList({Sjis("1,1,元旦")});
  calendar.SetSpecialDayList(
      {Sjis("1,1,山田出張"), Sjis("1,1,佐藤休み"), Sjis("5,3,山田会議,資料")});
  // Special-day entries come first, in list order, then the holiday name, all joined by commas.
  EXPECT_EQ(calendar.GetDayText(2001, 1, 1), Sjis("山田出張,佐藤休み,元旦"));
  // 2001-01-01 is both a holiday and a special day here, and the special-day font, green by
  // default, is the one chosen.
  EXPECT_EQ(calendar.GetDayFontIndex(2001, 1, 1), kSpecialDayFont);
  EXPECT_EQ(calendar.GetDayFont(2001, 1, 1).color, clGreen);
  EXPECT_EQ(calendar.GetDayFontIndex(2002, 11, 4), kWeekdayFont);
  // 2001-01-06 is a Saturday with no list entry, so its kinds are exactly dkSaturday.
  EXPECT_EQ(calendar.GetDayKinds(2001, 1, 6), TDayKinds(dkSaturday));
  const DecodedDayLine decoded =
      calendar.DecodeDayLine(Sjis("1,1,元旦"), 2001, 0);
  EXPECT_EQ(decoded.month, 1);
  EXPECT_EQ(decoded.day, 1);

  // The malformed May line matches nothing and the May view still draws.
  calendar.SetDate(2001, 5, 3);
  calendar.SetClientSize(300, 250);
  EXPECT_NO_THROW(calendar.Render());
  // The May line is the one counted in MalformedSpecialDayLines; the day it names gets no text.
  EXPECT_EQ(calendar.GetDayText(2001, 5, 3), "");
  EXPECT_EQ(calendar.Rules().MalformedSpecialDayLines().size(), 1u);
}

}  // namespace
}  // namespace velta
