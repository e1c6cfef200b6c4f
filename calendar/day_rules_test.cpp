/*
 * Checks DayRules with the month view's holiday list: the classes and texts of days, the switches,
 * the order and quoting of schedule texts, font class precedence, the listing of malformed lines,
 * change notification and copying, and errors for the reform gap and extreme years. The fixture
 * converts UTF-8 test strings to CP932 for the rules and converts day texts back for comparison.
 */
#include "calendar/day_rules.h"

#include <gtest/gtest.h>

#include "calendar/cp932_for_test.h"

namespace velta {
namespace {

using testing::Sjis;
using testing::SjisLines;
using testing::Utf8;

// The holiday list of the main window's month view.
const std::vector<std::string_view> kMonthViewHolidays = {
    "1,1,元旦",       "1999,1,1,15,成人の日",  "2000,2,1,2,2,成人の日",
    "2,11,建国の日",  "4,29,みどりの日",       "5,3,憲法記念日",
    "5,4,国民の休日", "5,5,こどもの日",        "7,20,海の日",
    "9,15,敬老の日",  "1999,1,10,10,体育の日", "2000,2,10,2,2,体育の日",
    "11,3,文化の日",  "11,23,勤労感謝の日",    "12,23,天皇誕生日"};

class DayRulesTest : public ::testing::Test {
 protected:
  DayRulesTest() { rules_.SetHolidayList(SjisLines(kMonthViewHolidays)); }

  std::string Text(int32_t y, uint8_t m, uint8_t d) const {
    return Utf8(rules_.GetDayText(y, m, d));
  }

  DayRules rules_;
};

// "1999,1,1,15" keeps January 15 up to 1999, and "2000,2,1,2,2" takes the second Monday of January
// from 2000 on, so each year has exactly one of the two.
TEST_F(DayRulesTest, ClassesAndTextsOfTheMonthViewList) {
  struct Case {
    const char* name;
    int32_t year;
    uint8_t month;
    uint8_t day;
    TDayKinds kinds;
    const char* text;
  } const kCases[] = {
      {"new-year-saturday", 2000, 1, 1, dkHoliday | dkSaturday, "元旦"},
      {"coming-of-age-fixed-1999", 1999, 1, 15, dkHoliday, "成人の日"},
      {"no-fixed-coming-of-age-2000", 2000, 1, 15, dkSaturday, ""},
      {"coming-of-age-second-monday", 2000, 1, 10, dkHoliday, "成人の日"},
      {"sports-day-sunday-1999", 1999, 10, 10, dkHoliday | dkSunday,
       "体育の日"},
      {"substitute-after-sports-day", 1999, 10, 11, dkSubstitute, "振替休日"},
      {"sports-day-second-monday", 2000, 10, 9, dkHoliday, "体育の日"},
      {"no-fixed-sports-day-2000", 2000, 10, 10, {}, ""},
      {"culture-day-sunday", 2002, 11, 3, dkHoliday | dkSunday, "文化の日"},
      {"substitute-for-culture-day", 2002, 11, 4, dkSubstitute, "振替休日"},
      {"vernal-equinox", 2000, 3, 20, dkHoliday, "春分の日"},
      {"autumnal-equinox-sunday", 2001, 9, 23, dkHoliday | dkSunday,
       "秋分の日"},
      {"substitute-for-equinox", 2001, 9, 24, dkSubstitute, "振替休日"},
      // 5/3 on a Sunday: 5/4 is a holiday by the list, so no substitute.
      {"holiday-monday-no-substitute", 1998, 5, 4, dkHoliday, "国民の休日"},
      {"tuesday-after-no-substitute", 1998, 5, 5, dkHoliday, "こどもの日"},
      {"plain-monday", 2000, 1, 17, {}, ""},
      {"plain-sunday", 2000, 1, 16, dkSunday, ""},
      {"emperor-birthday", 1998, 12, 23, dkHoliday, "天皇誕生日"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rules_.GetDayKinds(c.year, c.month, c.day), c.kinds);
    EXPECT_EQ(Text(c.year, c.month, c.day), c.text);
  }
}

// The substitute comes from the equinox holiday, so switching equinoxes off also clears the Monday
// after. A list line brings the holiday back without the switch.
TEST_F(DayRulesTest, SwitchesTurnAutomaticRulesOff) {
  rules_.SetAutoEquinox(false);
  EXPECT_EQ(rules_.GetDayKinds(2000, 3, 20), TDayKinds{});
  EXPECT_EQ(Text(2000, 3, 20), "");
  // No equinox holiday on Sunday 2001-09-23, so no substitute either.
  EXPECT_EQ(rules_.GetDayKinds(2001, 9, 24), TDayKinds{});
  rules_.AppendHolidayLine(Sjis("3,20,春分の日"));
  EXPECT_EQ(rules_.GetDayKinds(2000, 3, 20), dkHoliday);

  rules_.SetAutoFurikae(false);
  EXPECT_EQ(rules_.GetDayKinds(2002, 11, 4), TDayKinds{});
  EXPECT_EQ(Text(2002, 11, 4), "");
  // Switching back on restores the text at once, so no earlier answer is kept across a change.
  rules_.SetAutoFurikae(true);
  EXPECT_EQ(Text(2002, 11, 4), "振替休日");
}

// Schedule texts come before holiday names in list order. A text with a blank is quoted, and an
// empty text becomes a pair of quotes while the day still counts as special.
TEST_F(DayRulesTest, ScheduleEntriesComeFirstAndAreQuoted) {
  rules_.SetSpecialDayList(
      SjisLines({"1,1,山田出張", "12,24,佐藤出張", "1,1,佐藤休み"}));
  EXPECT_EQ(Text(2000, 1, 1), "山田出張,佐藤休み,元旦");
  EXPECT_EQ(rules_.GetDayKinds(2000, 1, 1), dkSpecial | dkHoliday | dkSaturday);
  EXPECT_EQ(rules_.GetDayFontClass(2000, 1, 1), TDayFontClass::kSpecialDay);
  rules_.AppendSpecialDayLine(Sjis("5,3,山田 会議"));
  EXPECT_EQ(Text(2001, 5, 3), "\"山田 会議\",憲法記念日");
  rules_.AppendSpecialDayLine("5,2,");
  EXPECT_EQ(rules_.GetDayText(2001, 5, 2), "\"\"");
  EXPECT_TRUE(rules_.GetDayKinds(2001, 5, 2).Contains(dkSpecial));
  EXPECT_EQ(Text(1999, 12, 24), "佐藤出張");
  EXPECT_EQ(Text(1999, 12, 25), "");
}

// The cases give the order: special, then holiday (substitute included), then Sunday, then
// Saturday, then weekday.
TEST_F(DayRulesTest, FontClassPrecedence) {
  struct Case {
    const char* name;
    TDayKinds kinds;
    TDayFontClass font;
  } const kCases[] = {
      {"weekday", {}, TDayFontClass::kWeekday},
      {"saturday", dkSaturday, TDayFontClass::kSaturday},
      {"sunday", dkSunday, TDayFontClass::kSunday},
      {"saturday-holiday", dkSaturday | dkHoliday, TDayFontClass::kHoliday},
      {"substitute", dkSubstitute, TDayFontClass::kHoliday},
      {"special-holiday", dkSpecial | dkHoliday | dkSunday,
       TDayFontClass::kSpecialDay},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DayFontClass(c.kinds), c.font);
  }
  EXPECT_EQ(rules_.GetDayFontClass(2000, 1, 1), TDayFontClass::kHoliday);
}

TEST_F(DayRulesTest, MalformedLinesMatchNothingAndAreListed) {
  rules_.SetSpecialDayList(
      SjisLines({"5,3,山田会議,資料", "5,3,佐藤年休", "", "abc", "x,3,a",
                 "05,03,山田年休", "5,3,a,b,c,d,e"}));
  EXPECT_EQ(Text(2001, 5, 3), "佐藤年休,山田年休,憲法記念日");
  EXPECT_EQ(Text(2001, 6, 3), "");
  const auto malformed = rules_.MalformedSpecialDayLines();
  ASSERT_EQ(malformed.size(), 4u);
  EXPECT_EQ(malformed[0].line_number, 1u);
  EXPECT_EQ(Utf8(malformed[0].line), "5,3,山田会議,資料");
  EXPECT_EQ(malformed[0].problem, DayLineProblem::kNotANumber);
  EXPECT_EQ(malformed[1].line_number, 4u);
  EXPECT_EQ(malformed[1].problem, DayLineProblem::kFieldCount);
  EXPECT_EQ(malformed[2].line_number, 5u);
  EXPECT_EQ(malformed[3].line_number, 7u);
  EXPECT_TRUE(rules_.MalformedHolidayLines().empty());
}

// Six notifications: two special-list changes, two holiday-list changes and one for each switch.
// The repeated SetAutoEquinox(false) does not count.
TEST_F(DayRulesTest, EveryChangeNotifiesAndInvalidates) {
  int changes = 0;
  rules_.OnChange = [&changes] { ++changes; };
  EXPECT_EQ(Text(2001, 8, 1), "");
  rules_.AppendSpecialDayLine("8,1,a");
  EXPECT_EQ(Text(2001, 8, 1), "a");
  rules_.SetSpecialDayList({"8,1,b"});
  EXPECT_EQ(Text(2001, 8, 1), "b");
  rules_.AppendHolidayLine("8,1,h");
  EXPECT_EQ(Text(2001, 8, 1), "b,h");
  EXPECT_TRUE(rules_.GetDayKinds(2001, 8, 1).Contains(dkHoliday));
  rules_.SetHolidayList({});
  EXPECT_FALSE(rules_.GetDayKinds(2001, 8, 1).Contains(dkHoliday));
  rules_.SetAutoEquinox(false);
  rules_.SetAutoEquinox(false);  // unchanged: no notification
  rules_.SetAutoFurikae(false);
  EXPECT_EQ(changes, 6);

  // The copy keeps the lists and switches but not the callback.
  const DayRules copy = rules_;
  EXPECT_EQ(copy.GetDayText(2001, 8, 1), "b");
  EXPECT_FALSE(copy.AutoEquinox());
  EXPECT_FALSE(copy.OnChange);
}

// 1582-10-10 falls inside the dates that throw; 1582-10-15, just after them, answers normally.
TEST_F(DayRulesTest, ReformGapAndHugeYears) {
  EXPECT_THROW(rules_.GetDayKinds(1582, 10, 10), EJuliusError);
  EXPECT_EQ(rules_.GetDayKinds(1582, 10, 15), TDayKinds{});  // a Friday
  for (const int32_t year : {2147483647, -2147483647 - 1}) {
    EXPECT_THROW(rules_.GetDayKinds(year, 1, 1), EJuliusError);
  }
  // The largest representable years answer without overflow.
  EXPECT_NO_THROW(rules_.GetDayText(5874000, 3, 20));
  EXPECT_NO_THROW(rules_.GetDayKinds(-5884000, 9, 22));
}

}  // namespace
}  // namespace velta
