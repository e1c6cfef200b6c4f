/*
 * Table-driven tests for SplitFields, ParseDayLineNumber, DecodeDayLine and the problems
 * ParseDayLine reports. Each case is named and passed to SCOPED_TRACE, so a failure shows which
 * row broke. DecodeDayLine rows that should give nothing expect the defaults of month 13, day 32
 * and empty text. The other rows show how nth-weekday days, year conditions, signs, leading zeros
 * and out-of-range values come out.
 */
#include "calendar/day_line.h"

#include <gtest/gtest.h>

#include "calendar/julius.h"

namespace velta {
namespace {

// Cases cover trailing separators, fields made only of separators, kept spaces and a separator
// other than a comma.
TEST(DayLineTest, SplitFields) {
  struct Case {
    const char* name;
    std::string_view text;
    char separator;
    std::vector<std::string> fields;
  } const kCases[] = {
      {"holiday", "1,1,\x8c\xb3\x92\x55", ',', {"1", "1", "\x8c\xb3\x92\x55"}},
      {"empty-text", "", ',', {""}},
      {"trailing-separator", "5,3,", ',', {"5", "3", ""}},
      {"only-separators", ",,", ',', {"", "", ""}},
      {"no-trim", " 1 , x", ',', {" 1 ", " x"}},
      {"other-separator", "a;b", ';', {"a", "b"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The list starts with one entry, which checks that SplitFields appends instead of replacing.
    std::vector<std::string> list = {"kept"};
    SplitFields(c.text, list, c.separator);
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), c.fields.begin(), c.fields.end());
    EXPECT_EQ(list, expected);
  }
}

// The int-min row passes because the magnitude is checked against INT32_MAX + 1 before negation,
// while the too-big row is refused after it.
TEST(DayLineTest, ParseDayLineNumber) {
  struct Case {
    const char* name;
    std::string_view field;
    std::optional<int32_t> value;
  } const kCases[] = {
      {"plain", "12", 12},
      {"leading-zeros", "05", 5},
      {"negative", "-3", -3},
      {"plus", "+7", 7},
      {"int-max", "2147483647", 2147483647},
      {"int-min", "-2147483648", std::numeric_limits<int32_t>::min()},
      {"too-big", "2147483648", std::nullopt},
      {"far-too-big", "99999999999999999999999", std::nullopt},
      {"empty", "", std::nullopt},
      {"sign-only", "-", std::nullopt},
      {"space", " 5", std::nullopt},
      {"trailing", "5x", std::nullopt},
      {"hex", "0x10", std::nullopt},
      {"sjis-text", "\x8e\x52\x93\x63", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseDayLineNumber(c.field), c.value);
  }
}

// In fifth-sunday-missing, May 2001 starts on a Tuesday (3). That gives (1 - 3 + 7) % 7 = 5 and 5
// + 35 - 6 = 34, a day beyond the month that is still returned. In from-year, October 2000 starts
// on a Sunday, so the second Monday is 1 + 14 - 6 = 9.
TEST(DayLineTest, DecodeDayLine) {
  struct Case {
    const char* name;
    std::string_view line;
    int32_t year;
    uint8_t wanted;
    int32_t month;
    int32_t day;
    std::string_view text;
  } const kCases[] = {
      {"fixed", "1,1,a", 2000, 1, 1, 1, "a"},
      {"fixed-any-month", "1,1,a", 2000, 0, 1, 1, "a"},
      {"fixed-other-month", "1,1,a", 2000, 2, 13, 32, ""},
      {"leading-zeros", "05,03,x", 2000, 5, 5, 3, "x"},
      {"empty-text", "5,3,", 2000, 5, 5, 3, ""},
      {"text-with-space", "5,3,a b", 2000, 5, 5, 3, "a b"},
      // 2000-01-01 is a Saturday: the second Monday is the 10th.
      {"second-monday", "1,2,2,x", 2000, 1, 1, 10, "x"},
      {"fifth-sunday-missing", "5,5,1,x", 2001, 5, 5, 34, "x"},
      {"year-exact", "2000,0,1,15,x", 2000, 1, 1, 15, "x"},
      {"year-exact-other", "2000,0,1,15,x", 2001, 1, 13, 32, ""},
      {"up-to-year", "1999,1,1,15,x", 1999, 1, 1, 15, "x"},
      {"up-to-year-after", "1999,1,1,15,x", 2000, 1, 13, 32, ""},
      {"from-year", "2000,2,10,2,2,x", 2000, 10, 10, 9, "x"},
      {"from-year-before", "2000,2,10,2,2,x", 1999, 10, 13, 32, ""},
      {"any-year-condition", "2000,7,1,15,x", 1, 1, 1, 15, "x"},
      {"negative-condition", "2000,-1,1,15,x", 3000, 1, 1, 15, "x"},
      {"two-fields", "1,1", 2000, 1, 13, 32, ""},
      {"seven-fields", "1,1,1,1,1,1,x", 2000, 1, 13, 32, ""},
      {"empty-line", "", 2000, 0, 13, 32, ""},
      {"text-where-weekday", "5,3,\x8e\x52\x93\x63,x", 2000, 5, 13, 32, ""},
      {"text-where-month", "abc,3,x", 2000, 0, 13, 32, ""},
      {"huge-nth", "1,2147483647,1,x", 2000, 1, 1, 32, "x"},
      {"huge-weekday", "1,1,2147483647,x", 2000, 1, 1, 2, "x"},
      {"negative-weekday", "1,1,-2147483648,x", 2000, 1, 1, -1, "x"},
      {"month-300-any", "300,1,x", 2000, 0, 300, 1, "x"},
      {"signed-fields", "+5,-0,x", 2000, 5, 5, 0, "x"},
      {"ten-digit-zeros", "0000000005,3,x", 2000, 5, 5, 3, "x"},
      {"nine-digit-month", "999999999,3,x", 2000, 0, 999999999, 3, "x"},
      {"six-fields-text-comma", "2000,0,5,1,2,x,y", 2000, 5, 13, 32, ""},
      {"weekday-month-300", "300,1,1,x", 2000, 0, 13, 32, ""},
  };
  // In huge-weekday, 2147483647 % 7 is 1, which gives day 2. In negative-weekday, the truncated
  // -2147483648 % 7 is -2, which gives -1.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const DecodedDayLine decoded = DecodeDayLine(c.line, c.year, c.wanted);
    EXPECT_EQ(decoded.month, c.month);
    EXPECT_EQ(decoded.day, c.day);
    EXPECT_EQ(decoded.text, c.text);
  }
}

// The comma-in-entry row shows that a comma in the text shifts it into a number field and makes
// the line unreadable. It does not make the field count wrong.
TEST(DayLineTest, ParseReportsProblems) {
  struct Case {
    const char* name;
    std::string_view line;
    DayLineProblem problem;
  } const kCases[] = {
      {"schedule-line", "5,3,x", DayLineProblem::kNone},
      {"empty", "", DayLineProblem::kEmpty},
      {"one-field", "abc", DayLineProblem::kFieldCount},
      {"seven-fields", "1,2,3,4,5,6,7", DayLineProblem::kFieldCount},
      {"comma-in-entry", "5,3,a,b", DayLineProblem::kNotANumber},
      {"bad-year", "y,0,1,1,x", DayLineProblem::kNotANumber},
      {"empty-number", "5,,x", DayLineProblem::kNotANumber},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseDayLine(c.line).problem, c.problem);
  }
}

}  // namespace
}  // namespace velta
