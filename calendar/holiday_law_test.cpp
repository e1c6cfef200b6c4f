/*
 * Tests the current-law holiday rules, both through DayRules and directly, along with the extended
 * old-calendar table. A fixed set of dates is checked for its day classes and texts. A sweep over
 * 1974 to 2090 checks that each substitute day and rest day has the neighbours the law demands,
 * and that two year totals match. Two further tests check that old-calendar dates and rokuyo past
 * the first table come from the continuation text, while the older entry points still see only the
 * first table.
 */
#include "calendar/holiday_law.h"

#include <gtest/gtest.h>

#include "calendar/cp932_for_test.h"
#include "calendar/day_rules.h"
#include "calendar/julius.h"
#include "calendar/old_calendar.h"

namespace velta {
namespace {

using testing::Sjis;
using testing::SjisLines;
using testing::Utf8;

// Expected classes are TDayKinds flags. The text is compared with the UTF-8 form of GetDayText's
// result, and an empty text means the day has none.
struct LawCase {
  const char* name;
  int32_t year;
  uint8_t month;
  uint8_t day;
  TDayKinds kinds;
  const char* text;
};

// Dates that carry the rules of the law, with the classes and the text that
// a calendar under the current law gives them.
const LawCase kLawCases[] = {
    {"rest-day-1988-may-4", 1988, 5, 4, dkHoliday, "国民の休日"},
    {"sunday-may-4-no-rest-day", 1986, 5, 4, dkSunday, ""},
    {"substitute-before-rest-day", 1987, 5, 4, dkSubstitute, "振替休日"},
    {"substitute-1998-may-4", 1998, 5, 4, dkSubstitute, "振替休日"},
    {"first-substitute-1973", 1973, 4, 30, dkSubstitute, "振替休日"},
    {"no-substitute-before-1973-04-12", 1973, 2, 12, {}, ""},
    {"greenery-sunday-2008", 2008, 5, 4, dkHoliday | dkSunday, "みどりの日"},
    {"substitute-after-run-2008", 2008, 5, 6, dkSubstitute, "振替休日"},
    {"substitute-after-run-2009", 2009, 5, 6, dkSubstitute, "振替休日"},
    {"silver-week-2009", 2009, 9, 22, dkHoliday, "国民の休日"},
    {"silver-week-2015", 2015, 9, 22, dkHoliday, "国民の休日"},
    {"showa-day-2019", 2019, 4, 29, dkHoliday, "昭和の日"},
    {"rest-day-2019-apr-30", 2019, 4, 30, dkHoliday, "国民の休日"},
    {"enthronement-day", 2019, 5, 1, dkHoliday, "天皇の即位の日"},
    {"rest-day-2019-may-2", 2019, 5, 2, dkHoliday, "国民の休日"},
    {"substitute-2019-may-6", 2019, 5, 6, dkSubstitute, "振替休日"},
    {"enthronement-ceremony", 2019, 10, 22, dkHoliday, "即位礼正殿の儀"},
    {"no-emperor-birthday-2019-dec", 2019, 12, 23, {}, ""},
    {"no-emperor-birthday-2019-feb", 2019, 2, 23, dkSaturday, ""},
    {"emperor-birthday-2018", 2018, 12, 23, dkHoliday | dkSunday, "天皇誕生日"},
    {"emperor-birthday-feb-2020", 2020, 2, 23, dkHoliday | dkSunday,
     "天皇誕生日"},
    {"substitute-2020-feb-24", 2020, 2, 24, dkSubstitute, "振替休日"},
    {"marine-day-moved-2020", 2020, 7, 23, dkHoliday, "海の日"},
    {"sports-day-moved-2020", 2020, 7, 24, dkHoliday, "スポーツの日"},
    {"third-monday-july-2020-plain", 2020, 7, 20, {}, ""},
    {"mountain-day-moved-2020", 2020, 8, 10, dkHoliday, "山の日"},
    {"aug-11-2020-plain", 2020, 8, 11, {}, ""},
    {"october-2020-plain", 2020, 10, 12, {}, ""},
    {"marine-day-moved-2021", 2021, 7, 22, dkHoliday, "海の日"},
    {"sports-day-moved-2021", 2021, 7, 23, dkHoliday, "スポーツの日"},
    {"mountain-day-sunday-2021", 2021, 8, 8, dkHoliday | dkSunday, "山の日"},
    {"substitute-2021-aug-9", 2021, 8, 9, dkSubstitute, "振替休日"},
    {"sports-day-2022", 2022, 10, 10, dkHoliday, "スポーツの日"},
    {"health-sports-day-2019", 2019, 10, 14, dkHoliday, "体育の日"},
    {"coming-of-age-2026", 2026, 1, 12, dkHoliday, "成人の日"},
    {"foundation-day-list-spelling", 2026, 2, 11, dkHoliday, "建国の日"},
    {"new-year-list-spelling", 2026, 1, 1, dkHoliday, "元旦"},
    {"respect-for-aged-2026", 2026, 9, 21, dkHoliday, "敬老の日"},
    {"rest-day-2026-sep-22", 2026, 9, 22, dkHoliday, "国民の休日"},
    {"autumnal-equinox-2026", 2026, 9, 23, dkHoliday, "秋分の日"},
    {"labor-thanksgiving-monday-2026", 2026, 11, 23, dkHoliday, "勤労感謝の日"},
    {"no-emperor-birthday-2026-dec", 2026, 12, 23, {}, ""},
    {"showa-funeral", 1989, 2, 24, dkHoliday, "昭和天皇の大喪の礼"},
    {"greenery-1989", 1989, 4, 29, dkSaturday | dkHoliday, "みどりの日"},
    {"emperor-birthday-apr-1988", 1988, 4, 29, dkHoliday, "天皇誕生日"},
    {"marine-day-1996", 1996, 7, 20, dkSaturday | dkHoliday, "海の日"},
    {"no-marine-day-1995", 1995, 7, 20, {}, ""},
    {"before-the-law", 1948, 5, 3, {}, ""},
    {"culture-day-1948", 1948, 11, 3, dkHoliday, "文化の日"},
    {"vernal-equinox-2090", 2090, 3, 20, dkHoliday, "春分の日"},
};

TEST(HolidayLawTest, CurrentLawDays) {
  DayRules rules;
  // Lists as the windows configure them must not leak into the current law.
  rules.SetHolidayList(SjisLines({"12,23,天皇誕生日", "7,20,海の日"}));
  rules.SetHolidayLaw(hlCurrent);
  for (const auto& c : kLawCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rules.GetDayKinds(c.year, c.month, c.day), c.kinds);
    EXPECT_EQ(Utf8(rules.GetDayText(c.year, c.month, c.day)), c.text);
  }
}

TEST(HolidayLawTest, ClassicLawKeepsTheListsAndSwitchingBackRestoresThem) {
  DayRules rules;
  int changes = 0;
  rules.OnChange = [&changes] { ++changes; };
  rules.SetHolidayList(SjisLines({"12,23,天皇誕生日"}));
  rules.SetSpecialDayList(SjisLines({"12,23,山田出張"}));
  EXPECT_EQ(rules.HolidayLaw(), hlClassic);
  // Under the classic law the special-day text comes first, then the list's holiday text, joined
  // by a comma.
  EXPECT_EQ(Utf8(rules.GetDayText(2026, 12, 23)), "山田出張,天皇誕生日");
  rules.SetHolidayLaw(hlCurrent);
  // Switching to the current law drops the list's holiday, which the law does not give in 2026,
  // but keeps the special-day list.
  EXPECT_EQ(Utf8(rules.GetDayText(2026, 12, 23)), "山田出張");
  EXPECT_EQ(rules.GetDayKinds(2026, 12, 23), TDayKinds(dkSpecial));
  rules.SetHolidayLaw(hlCurrent);
  rules.SetHolidayLaw(hlClassic);
  EXPECT_EQ(rules.GetDayKinds(2026, 12, 23), dkSpecial | dkHoliday);
  // The count is two list setters plus two real law changes. Setting hlCurrent a second time did
  // not count, so repeating the current law does not fire OnChange.
  EXPECT_EQ(changes, 4);
}

// The rules checked over every day the main window can show: substitute
// holidays and rest days sit where the law puts them, and the year totals
// match the published calendars.
TEST(HolidayLawTest, SweepFrom1974To2090) {
  // Uses the overload without a cache, so each call builds its own EquinoxCache.
  const auto kind = [](int32_t j) { return JapaneseNationalDay(j).kind; };
  const int32_t first = DateToJulius(1974, 1, 1);
  const int32_t last = DateToJulius(2090, 12, 31);
  const int32_t y2007 = DateToJulius(2007, 1, 1);
  for (int32_t j = first; j <= last; ++j) {
    const NationalDayKind k = kind(j);
    if (k == NationalDayKind::kRestDay) {
      ASSERT_EQ(kind(j - 1), NationalDayKind::kHoliday) << j;
      ASSERT_EQ(kind(j + 1), NationalDayKind::kHoliday) << j;
    }
    if (k == NationalDayKind::kSubstitute) {
      if (j < y2007) {
        ASSERT_EQ(JuliusWeekday(j), 2) << j;
      }
      // Walks back over named holidays until it reaches a Sunday. The walk must end on a holiday
      // that is a Sunday.
      int32_t back = j - 1;
      while (kind(back) == NationalDayKind::kHoliday &&
             JuliusWeekday(back) != 1) {
        --back;
      }
      ASSERT_EQ(kind(back), NationalDayKind::kHoliday) << j;
      ASSERT_EQ(JuliusWeekday(back), 1) << j;
    }
    // Every Sunday holiday is followed by a substitute day.
    if (k == NationalDayKind::kHoliday && JuliusWeekday(j) == 1) {
      int32_t next = j + 1;
      while (kind(next) == NationalDayKind::kHoliday) ++next;
      // Before 2007 a Sunday holiday followed by another holiday gets no substitute, since only
      // the Monday right after counts. From 2007 the first non-holiday after the run must be a
      // substitute.
      if (j < y2007) {
        ASSERT_TRUE(next > j + 1 || kind(next) == NationalDayKind::kSubstitute)
            << j;
      } else {
        ASSERT_EQ(kind(next), NationalDayKind::kSubstitute) << j;
      }
    }
  }
  const auto days_off = [&](int32_t year) {
    int count = 0;
    for (int32_t j = DateToJulius(year, 1, 1); j <= DateToJulius(year, 12, 31);
         ++j) {
      // Holidays, substitute days and rest days all count as days off.
      count += kind(j) != NationalDayKind::kNone;
    }
    return count;
  };
  EXPECT_EQ(days_off(2019), 22);
  EXPECT_EQ(days_off(2026), 18);
}

TEST(HolidayLawTest, ExtendedOldCalendar) {
  struct Case {
    const char* name;
    int32_t julius;
    OldDate old;
    uint8_t rokuyo;
  } const kCases[] = {
      {"before-both-tables", 2447888, {0, 0}, 0},
      {"first-day", 2447889, {12, 1}, 6},
      {"y2000-as-before", 2451545, {11, 25}, 5},
      {"last-day-of-first-table", 2455536, {10, 30}, 3},
      {"first-day-of-continuation", 2455537, {11, 1}, 5},
      {"today-2026-12-12", 2461387, {11, 4}, 2},
      {"leap-11th-month-2033", 2463954, {111, 1}, 5},
      {"month-12-after-leap-2033", 2463983, {12, 1}, 6},
      {"last-covered-day-2051-01-12", 2470184, {11, 30}, 4},
      {"closing-line-day-2051-01-13", 2470185, {0, 0}, 0},
  };
  DayRules rules;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // OldDate {0, 0} and rokuyo 0 mean the day lies outside every table. A month code above 100
    // marks a leap month, as 111 does for the leap 11th month of 2033.
    EXPECT_EQ(ExtendedOldCalendarDate(c.julius), c.old);
    EXPECT_EQ(ExtendedRokuyo(c.julius), c.rokuyo);
    // OldCalendarDate and Rokuyo keep seeing only the first table.
    const bool in_first = c.julius <= 2455536;
    EXPECT_EQ(OldCalendarDate(c.julius), in_first ? c.old : OldDate{});
    rules.SetHolidayLaw(hlClassic);
    // Under the classic law GetRokuyo answers from the first table only; under the current law it
    // uses the extended table.
    EXPECT_EQ(rules.GetRokuyo(c.julius), in_first ? c.rokuyo : 0);
    rules.SetHolidayLaw(hlCurrent);
    EXPECT_EQ(rules.GetRokuyo(c.julius), c.rokuyo);
  }
}

TEST(HolidayLawTest, ContinuationTextMeetsTheFirstTable) {
  // Each line holds a month's first day number and its month code. The first line starts on the
  // day after the first table ends, and the closing line's day already lies outside the table.
  EXPECT_TRUE(kOldCalExtensionText.starts_with("2455537,11\r\n"));
  EXPECT_TRUE(kOldCalExtensionText.ends_with("\r\n2470185,12\r\n"));
  const OldCalendarTable table = OldCalendarTable::Parse(kOldCalExtensionText);
  ASSERT_EQ(table.months().size(), 497u);
  std::vector<int> leap_years;
  for (size_t i = 1; i < table.months().size(); ++i) {
    const auto& prev = table.months()[i - 1];
    const auto& month = table.months()[i];
    const int length = month.first_day - prev.first_day;
    EXPECT_TRUE(length == 29 || length == 30) << month.first_day;
    // Months follow in order; a leap month repeats the month before it.
    const int prev_month = prev.code > 100 ? prev.code - 100 : prev.code;
    if (month.code > 100) {
      EXPECT_EQ(month.code - 100, prev.code) << month.first_day;
      leap_years.push_back(JuliusToDate(month.first_day).year);
    } else {
      EXPECT_EQ(month.code, prev_month % 12 + 1) << month.first_day;
    }
  }
  // The leap months found, listed by the year in which each one's first day falls.
  EXPECT_EQ(leap_years,
            (std::vector<int>{2012, 2014, 2017, 2020, 2023, 2025, 2028, 2031,
                              2033, 2036, 2039, 2042, 2044, 2047, 2050}));
}

}  // namespace
}  // namespace velta
