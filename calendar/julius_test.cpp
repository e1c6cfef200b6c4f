/*
 * Checks the day-number arithmetic of julius.h against fixed dates, against itself and against
 * std::chrono. Table cases carry a name for SCOPED_TRACE, so a failure names its case. The short
 * tests each pin a single rule: the reform gap, days rolling forward, weekday and leap rules,
 * validity by round trip, and the 32-bit limits. Two long loops then walk every day from
 * -4712-01-01 to 4000-12-31 and every Gregorian day up to 9999-12-31, so a formula error on any
 * day in those ranges shows up.
 */
#include "calendar/julius.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace velta {
namespace {

// One fixed date and the day number it must have in both directions.
struct DateCase {
  const char* name;
  int32_t year;
  uint8_t month;
  uint8_t day;
  int32_t julius;
};

// Dates whose day numbers are fixed points of the calendar.
constexpr DateCase kDateCases[] = {
    {"y2000-jan-1", 2000, 1, 1, 2451545},
    {"last-julian-day", 1582, 10, 4, 2299160},
    {"first-gregorian-day", 1582, 10, 15, 2299161},
    {"day-zero", -4712, 1, 1, 0},
    {"day-minus-one", -4713, 12, 31, -1},
    {"year-zero-mar-1", 0, 3, 1, 1721118},
    {"design-time-day", 1998, 11, 18, 2451136},
    {"year-4000-feb-29", 4000, 2, 29, 3182089},
};

// Each case is checked both ways, so a failure tells whether DateToJulius or JuliusToDate is off.
TEST(JuliusTest, FixedDatesConvertBothWays) {
  for (const auto& c : kDateCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DateToJulius(c.year, c.month, c.day), c.julius);
    EXPECT_EQ(JuliusToDate(c.julius), (CivilDate{c.year, c.month, c.day}));
  }
}

TEST(JuliusTest, OutValueOverloadMatches) {
  int32_t y = 0;
  uint8_t m = 0, d = 0;
  JuliusToDate(2299161, y, m, d);
  EXPECT_EQ(y, 1582);
  EXPECT_EQ(m, 10);
  EXPECT_EQ(d, 15);
}

// Each of the ten missing days must throw with exactly this text. IsValidDate throws too, because
// it calls DateToJulius before it compares anything.
TEST(JuliusTest, ReformGapRaises) {
  for (uint8_t day = 5; day <= 14; ++day) {
    try {
      DateToJulius(1582, 10, day);
      ADD_FAILURE() << "no error for 1582-10-" << int{day};
    } catch (const EJuliusError& e) {
      EXPECT_STREQ(e.what(), "1582/10/5-10/14は存在しません。");
    }
  }
  EXPECT_THROW(IsValidDate(1582, 10, 10), EJuliusError);
}

// 2000 is a leap year, so February 30 is one past the 29th and both dates give 2451605. Day 0 of
// March is February 29.
TEST(JuliusTest, DaysPastMonthEndRollForward) {
  EXPECT_EQ(DateToJulius(2000, 2, 30), 2451605);
  EXPECT_EQ(DateToJulius(2000, 3, 1), 2451605);
  EXPECT_EQ(DateToJulius(2000, 3, 0), DateToJulius(2000, 2, 29));
}

// 2451545 gives 2451546 % 7 = 6, plus 1 is 7, a Saturday. -2 gives -1 % 7 = -1, which is raised to
// 6, so the result is also 7.
TEST(JuliusTest, Weekday) {
  struct Case {
    const char* name;
    int32_t julius;
    int weekday;
  } const kCases[] = {
      {"y2000-saturday", 2451545, 7},
      {"reform-friday", 2299161, 6},
      {"day-minus-one", -1, 1},
      {"negative-days-stay-in-range", -2, 7},
      {"min-day", std::numeric_limits<int32_t>::min(), 0},
      {"max-day", std::numeric_limits<int32_t>::max(), 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const int w = JuliusWeekday(c.julius);
    // A weekday of 0 means the case checks only the 1..7 range. At the int32 ends julius + 1 is
    // computed in int64, so it does not overflow.
    if (c.weekday != 0) {
      EXPECT_EQ(w, c.weekday);
    }
    EXPECT_GE(w, 1);
    EXPECT_LE(w, 7);
  }
  // Succession over a block of negative numbers, where a truncated
  // remainder would leave 1..7.
  for (int32_t j = -100; j < 100; ++j) {
    // Each day's weekday is the previous one plus one, with 7 wrapping to 1, across zero too.
    EXPECT_EQ(JuliusWeekday(j + 1), JuliusWeekday(j) % 7 + 1) << j;
  }
}

// Before 1582 a year is leap when year + 4712 divides by 4, which holds for 0, -4 and int32 min
// (summed in int64). 1582 is common, and 4000 and 8000 fall to the 4000-year rule.
TEST(JuliusTest, LeapYearsAndMonthLengths) {
  struct Case {
    const char* name;
    int32_t year;
    bool leap;
  } const kCases[] = {
      {"julian-1500", 1500, true},
      {"julian-1501", 1501, false},
      {"year-0", 0, true},
      {"year-minus-4", -4, true},
      {"year-minus-1", -1, false},
      {"reform-year", 1582, false},
      {"1600", 1600, true},
      {"1700", 1700, false},
      {"1900", 1900, false},
      {"2000", 2000, true},
      {"2004", 2004, true},
      {"2100", 2100, false},
      {"4000-common", 4000, false},
      {"8000-common", 8000, false},
      {"int-min", std::numeric_limits<int32_t>::min(), true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsLeapYear(c.year), c.leap);
    EXPECT_EQ(DaysInMonth(c.year, 2), c.leap ? 29 : 28);
  }
  EXPECT_EQ(DaysInMonth(2001, 4), 30);
  EXPECT_EQ(DaysInMonth(2001, 12), 31);
  EXPECT_EQ(DaysInMonth(2001, 0), 0);
  EXPECT_EQ(DaysInMonth(2001, 13), 0);
}

// IsValidDate compares a date with its round trip. February 30 comes back as March 1, day 0 as the
// previous month's last day, month 0 as the previous December and month 13 as the next January, so
// all of these are invalid.
TEST(JuliusTest, IsValidDate) {
  struct Case {
    const char* name;
    int32_t year;
    uint8_t month;
    uint8_t day;
    bool valid;
  } const kCases[] = {
      {"feb-30", 2000, 2, 30, false},
      {"leap-day-2000", 2000, 2, 29, true},
      {"no-leap-day-1900", 1900, 2, 29, false},
      // The 4000-year rule lives in IsLeapYear only.
      {"leap-day-4000-by-formulas", 4000, 2, 29, true},
      {"day-zero", 2000, 1, 0, false},
      {"month-zero", 2000, 0, 1, false},
      {"month-13", 2000, 13, 1, false},
      {"julian-leap-1500", 1500, 2, 29, true},
      {"last-julian-day", 1582, 10, 4, true},
      {"first-gregorian-day", 1582, 10, 15, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsValidDate(c.year, c.month, c.day), c.valid);
  }
  // DaysInMonth follows IsLeapYear, so it gives 28 here even though 4000-02-29 passes IsValidDate
  // above.
  EXPECT_EQ(DaysInMonth(4000, 2), 28);
}

// These years give day numbers beyond int32, and every entry point that computes one must throw.
TEST(JuliusTest, RefusesYearsOutside32BitDayNumbers) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  for (const int32_t year : {kMax, kMin, 6000000, -6000000}) {
    SCOPED_TRACE(year);
    EXPECT_THROW(DateToJulius(year, 1, 1), EJuliusError);
    EXPECT_THROW(IsValidDate(year, 6, 1), EJuliusError);
    EXPECT_THROW(GregorianToJulius(year, 12, 31), EJuliusError);
    EXPECT_THROW(JulianCalendarToJulius(year, 1, 1), EJuliusError);
  }
  // Both ends of the day number range convert to dates and back.
  for (const int32_t j : {kMax, kMin, kMax - 400, kMin + 400}) {
    SCOPED_TRACE(j);
    // At both int32 ends, and 400 days inside them, the date must convert back to the same day
    // number without throwing.
    const CivilDate date = JuliusToDate(j);
    EXPECT_EQ(DateToJulius(date.year, date.month, date.day), j);
  }
}

// Every day from -4712-01-01 to 4000-12-31: the conversion round trip, the
// succession of dates and of weekdays.
TEST(JuliusTest, RoundTripOverEveryDay) {
  // first is day 0 (see kDateCases). prev starts at -4713-12-31, so the first step is checked like
  // all the others.
  const int32_t first = DateToJulius(-4712, 1, 1);
  const int32_t last = DateToJulius(4000, 12, 31);
  CivilDate prev = JuliusToDate(first - 1);
  for (int32_t j = first; j <= last; ++j) {
    const CivilDate date = JuliusToDate(j);
    ASSERT_EQ(DateToJulius(date.year, date.month, date.day), j) << j;
    ASSERT_TRUE(date.month >= 1 && date.month <= 12) << j;
    ASSERT_TRUE(date.day >= 1 && date.day <= 31) << j;
    // The reform day follows 1582-10-04 directly; the ten skipped dates never appear.
    if (j == 2299161) {
      ASSERT_EQ(prev, (CivilDate{1582, 10, 4}));
    } else if (date.day != 1) {
      ASSERT_EQ(date.day, prev.day + 1) << j;
      ASSERT_EQ(date.month, prev.month) << j;
    } else {
      // A 1st follows the last day of the previous month. The formulas give February 4000 a 29th
      // while DaysInMonth says 28, hence the added one.
      ASSERT_EQ(prev.day, DaysInMonth(prev.year, prev.month) +
                              (prev.year == 4000 && prev.month == 2 ? 1 : 0))
          << j;
    }
    // Weekdays run on without a break, across the reform as well.
    ASSERT_EQ(JuliusWeekday(j), JuliusWeekday(j - 1) % 7 + 1);
    prev = date;
  }
}

// Gregorian dates against std::chrono (day number = sys_days + 2440588).
TEST(JuliusTest, GregorianAgreesWithChrono) {
  using namespace std::chrono;
  // From the reform to 9999-12-31 both sides are Gregorian, so they must agree date for date.
  const int32_t first = 2299161;
  const int32_t last = DateToJulius(9999, 12, 31);
  for (int32_t j = first; j <= last; ++j) {
    const year_month_day ymd{sys_days{days{j - 2440588}}};
    const CivilDate date = JuliusToDate(j);
    ASSERT_EQ(date.year, int{ymd.year()}) << j;
    ASSERT_EQ(date.month, unsigned{ymd.month()}) << j;
    ASSERT_EQ(date.day, unsigned{ymd.day()}) << j;
    // Through the year 4000 the formulas keep Feb 29 (only IsLeapYear
    // knows the 4000-year rule), as std::chrono does.
    ASSERT_EQ(GregorianToJulius(date.year, date.month, date.day), j);
  }
}

// The Gregorian half alone is proleptic and agrees before the reform too.
TEST(JuliusTest, ProlepticGregorianAgreesWithChrono) {
  using namespace std::chrono;
  // This calls JuliusToGregorian directly, because JuliusToDate would give Julian dates below
  // 2299161.
  for (int32_t j = 0; j < 2299161; ++j) {
    const year_month_day ymd{sys_days{days{j - 2440588}}};
    int32_t y = 0;
    uint8_t m = 0, d = 0;
    JuliusToGregorian(j, y, m, d);
    ASSERT_EQ(
        (CivilDate{y, m, d}),
        (CivilDate{int{ymd.year()}, static_cast<uint8_t>(unsigned{ymd.month()}),
                   static_cast<uint8_t>(unsigned{ymd.day()})}))
        << j;
  }
}

// The local date is rebuilt with localtime_r from the same time point, so both sides drop the time
// of day in the same way.
TEST(JuliusTest, DateTimeToJuliusUsesLocalDate) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  EXPECT_EQ(
      DateTimeToJulius(now),
      DateToJulius(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
}

}  // namespace
}  // namespace velta
