/*
 * Tests building, field-text checking and parsing of schedule lines, and picking one day's entries
 * from a list. Names and texts are CP932 byte strings.
 */
#include "schedule/schedule_line.h"

#include <gtest/gtest.h>

namespace velta {
namespace {

// CP932 texts.
const std::string kYamada = "\x8e\x52\x93\x63";                   // 山田
const std::string kHalfDay = "\x8c\xdf\x91\x4f\x94\xbc\x8b\x78";  // 午前半休
const std::string kSato = "\x8d\xb2\x93\xa1";                     // 佐藤

TEST(ScheduleLineTest, BuildsMonthDayAndNameWithText) {
  EXPECT_EQ(MakeScheduleLine(5, 3, kYamada, kHalfDay),
            "5,3," + kYamada + kHalfDay);
  // An empty entry text leaves only the member name in field 3.
  EXPECT_EQ(MakeScheduleLine(12, 24, kSato, ""), "12,24," + kSato);
}

TEST(ScheduleLineTest, FieldTextHasNoSeparatorOrLineEnd) {
  EXPECT_TRUE(IsFieldText(kYamada + " x"));
  // The empty text is allowed in field 3.
  EXPECT_TRUE(IsFieldText(""));
  EXPECT_FALSE(IsFieldText("a,b"));
  EXPECT_FALSE(IsFieldText("a\nb"));
  EXPECT_FALSE(IsFieldText("a\rb"));
}

TEST(ScheduleLineTest, ReadsOnlyThreeFieldLinesWithNumbers) {
  struct Case {
    const char* name;
    std::string line;
    std::optional<ScheduleEntry> entry;
  };
  // Each failing case trips one check: the field count, digits only (empty, signed or letter), or
  // the int range.
  const Case kCases[] = {
      {"plain", "12,24," + kSato, ScheduleEntry{12, 24, kSato}},
      {"leading-zeros", "05,03,x", ScheduleEntry{5, 3, "x"}},
      {"empty-text", "5,3,", ScheduleEntry{5, 3, ""}},
      {"spaces-kept", "5,3, a ", ScheduleEntry{5, 3, " a "}},
      {"empty-line", "", std::nullopt},
      {"no-fields", "abc", std::nullopt},
      {"two-fields", "5,3", std::nullopt},
      {"four-fields", "5,3," + kYamada + ",x", std::nullopt},
      {"non-numeric-month", "a,3,x", std::nullopt},
      {"empty-day", "5,,x", std::nullopt},
      {"signed-day", "5,+3,x", std::nullopt},
      {"too-large", "99999999999,1,x", std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ParseScheduleLine(c.line), c.entry) << c.name;
  }
}

TEST(ScheduleLineTest, EntriesOfADayInListOrder) {
  // The list mixes lines for 3 May with an empty line, a line with no commas, a four-field line,
  // and near misses on month (6,3) and day (5,30).
  const LineList lines = {"12,24," + kSato,
                          "",
                          "abc",
                          "5,3,second",
                          "05,03,first-padded",
                          "5,3,",
                          "5,3," + kYamada + ",x",
                          "6,3,other",
                          "5,30,other"};
  // The order follows the list; the padded line matches 3 May, and the empty-text line gives an
  // empty entry.
  EXPECT_EQ(ScheduleEntriesOf(lines, 5, 3),
            (std::vector<std::string>{"second", "first-padded", ""}));
  EXPECT_EQ(ScheduleEntriesOf(lines, 12, 24), std::vector<std::string>{kSato});
  // A day with no lines gives an empty vector.
  EXPECT_TRUE(ScheduleEntriesOf(lines, 12, 25).empty());
}

}  // namespace
}  // namespace velta
