// Schedule lists shared between day rules and grown one line at a time.

#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <utility>

#include "calendar/day_rules.h"
#include "calendar/indexed_day_list.h"

namespace velta {
namespace {

// Every kind of line the index files differently: fixed dates, nth
// weekdays, year conditions, malformed and empty lines, a month past 255.
std::string RandomLine(std::mt19937& random) {
  auto number = [&](int low, int high) {
    return std::to_string(
        std::uniform_int_distribution<int>(low, high)(random));
  };
  switch (std::uniform_int_distribution<int>(0, 6)(random)) {
    case 0:
      return number(1, 3) + "," + number(1, 2) + "," + number(1, 7) + ",w";
    case 1:
      return "2024,0," + number(1, 3) + "," + number(1, 3) + ",y";
    case 2:
      return "2024,1," + number(1, 3) + "," + number(1, 2) + "," +
             number(1, 7) + ",yw";
    case 3:
      return std::vector<std::string>{
          "", "x", "1,a,b",
          "300,1,z"}[size_t(std::uniform_int_distribution<int>(0, 3)(random))];
    default:
      return number(1, 3) + "," + number(1, 9) + ",e" + number(0, 99);
  }
}

// A short list and one long enough for the index's counting sort.
class AppendedLines : public testing::TestWithParam<int> {};

TEST_P(AppendedLines, MatchAsAfterARebuild) {
  std::mt19937 random(3);
  DayRules grown;
  LineList lines;
  for (int i = 0; i < GetParam(); ++i) {
    const std::string line = RandomLine(random);
    lines.push_back(line);
    grown.AppendSpecialDayLine(line);
  }
  DayRules rebuilt;
  rebuilt.SetSpecialDayList(lines);
  ASSERT_EQ(grown.SpecialDayList(), lines);
  for (int month = 1; month <= 3; ++month) {
    for (int day = 1; day <= 31; ++day) {
      const auto m = static_cast<uint8_t>(month);
      const auto d = static_cast<uint8_t>(day);
      ASSERT_EQ(grown.GetDayText(2024, m, d), rebuilt.GetDayText(2024, m, d))
          << month << "/" << day;
      ASSERT_EQ(grown.GetDayKinds(2024, m, d).Contains(dkSpecial),
                rebuilt.GetDayKinds(2024, m, d).Contains(dkSpecial));
    }
  }
  EXPECT_EQ(grown.MalformedSpecialDayLines().size(),
            rebuilt.MalformedSpecialDayLines().size());
}
INSTANTIATE_TEST_SUITE_P(SharedDayListTest, AppendedLines,
                         testing::Values(300, 6000));

TEST(SharedDayListTest, AnAppendNeverChangesWhatOthersShare) {
  DayRules first;
  first.SetSpecialDayList({"5,3,a"});
  DayRules second = first;
  DayRules third;
  third.SetSharedSpecialDayList(first.SharedSpecialDayList());
  EXPECT_EQ(&second.SpecialDayList(), &first.SpecialDayList());
  EXPECT_EQ(&third.SpecialDayList(), &first.SpecialDayList());

  second.AppendSpecialDayLine("5,4,b");
  EXPECT_EQ(first.SpecialDayList(), LineList{"5,3,a"});
  EXPECT_EQ(third.GetDayText(2024, 5, 4), "");
  EXPECT_EQ(second.SpecialDayList(), (LineList{"5,3,a", "5,4,b"}));
  EXPECT_EQ(second.GetDayText(2024, 5, 4), "b");

  // The only holder grows its list in place.
  const LineList* own = &second.SpecialDayList();
  second.AppendSpecialDayLine("5,4,c");
  EXPECT_EQ(&second.SpecialDayList(), own);
  EXPECT_EQ(second.GetDayText(2024, 5, 4), "b,c");

  third.SetSharedSpecialDayList(nullptr);
  EXPECT_TRUE(third.SpecialDayList().empty());
}

TEST(SharedDayListTest, AListTextIsCutAtEveryKindOfLineEnd) {
  struct Case {
    std::string_view text;
    LineList lines;
  } cases[] = {
      {"", {}},
      {"5,3,a", {"5,3,a"}},
      {"5,3,a\r\n5,4,b\r\n", {"5,3,a", "5,4,b"}},
      {"5,3,a\n\r\n\r5,4,b", {"5,3,a", "", "", "5,4,b"}},
      {"\r\r\n\n", {"", "", ""}},
      {"x,y\r\n5,3,a\n", {"x,y", "5,3,a"}},
  };
  for (const Case& c : cases) {
    const auto list = IndexedDayList::FromText(std::string(c.text));
    ASSERT_NE(list->SourceText(), nullptr);
    EXPECT_EQ(*list->SourceText(), c.text);
    EXPECT_EQ(list->lines(), c.lines) << c.text;
    EXPECT_EQ(list->size(), c.lines.size()) << c.text;
  }
  const auto list = IndexedDayList::FromText("x,y\r\n5,3,a\r\n5,3,b");
  std::vector<std::string_view> texts;
  list->AppendTexts(2024, 5, 3, texts);
  EXPECT_EQ(texts, (std::vector<std::string_view>{"a", "b"}));
  ASSERT_EQ(list->Malformed().size(), 1u);
  EXPECT_EQ(list->Malformed()[0].line_number, 1u);
  EXPECT_EQ(list->Malformed()[0].line, "x,y");
  // Grown in place, the list is no longer its text.
  const_cast<IndexedDayList&>(*list).Append("5,3,c");
  EXPECT_EQ(list->SourceText(), nullptr);
  EXPECT_EQ(list->lines(), (LineList{"x,y", "5,3,a", "5,3,b", "5,3,c"}));
  texts.clear();
  list->AppendTexts(2024, 5, 3, texts);
  EXPECT_EQ(texts, (std::vector<std::string_view>{"a", "b", "c"}));
}

// Lines are counted by their LFs before the text is cut; lines that end in
// a CR alone are more than that count.
TEST(SharedDayListTest, ATextWithCrAloneLineEndsIsCutIntoAllItsLines) {
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "5,3," + std::to_string(i % 10) + "\r";
  const auto list = IndexedDayList::FromText(text);
  EXPECT_EQ(list->size(), 1000u);
  std::vector<std::string_view> texts;
  list->AppendTexts(2024, 5, 3, texts);
  ASSERT_EQ(texts.size(), 1000u);
  EXPECT_EQ(texts.front(), "0");
  EXPECT_EQ(texts.back(), "9");
  EXPECT_EQ(list->lines()[998], "5,3,8");
}

// A list text cut the plain way, a byte at a time.
LineList CutPlainly(std::string_view text) {
  LineList lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      lines.push_back(std::exchange(line, {}));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Texts of every length made of line ends, commas, digits, signs and
// two-byte characters, read from their text and from their lines alike:
// the same lines, the same bad lines, the same texts on every day.
TEST(SharedDayListTest, ATextIsReadAsItsLinesWouldBe) {
  std::mt19937 random(16);
  const std::string_view pieces[] = {
      "\r\n", "\r", "\n", ",", ",", "1", "5", "12", "-", "+", "x",
      "\x8f\x6f", "\x92\xa3", "2026", "99999999999", "3,1,"};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < count; ++i) {
      text += pieces[std::uniform_int_distribution<size_t>(
          0, std::size(pieces) - 1)(random)];
    }
    const auto read = IndexedDayList::FromText(text);
    const SharedDayList cut = MakeSharedDayList(CutPlainly(text));
    ASSERT_EQ(read->lines(), cut->lines()) << text;
    const auto malformed = read->Malformed();
    const auto expected = cut->Malformed();
    ASSERT_EQ(malformed.size(), expected.size()) << text;
    for (size_t i = 0; i < malformed.size(); ++i) {
      EXPECT_EQ(malformed[i].line_number, expected[i].line_number) << text;
      EXPECT_EQ(malformed[i].problem, expected[i].problem) << text;
    }
    for (uint8_t month = 0; month <= 13; ++month) {
      for (uint8_t day = 0; day <= 32; ++day) {
        std::vector<std::string_view> texts, expected_texts;
        read->AppendTexts(2026, month, day, texts);
        cut->AppendTexts(2026, month, day, expected_texts);
        ASSERT_EQ(texts, expected_texts) << text;
      }
    }
  }
}

TEST(SharedDayListTest, AnExtendedListStandsOnTheListItGrewFrom) {
  const SharedDayList base = MakeSharedDayList({"5,3,a", "x", "5,4,b"});
  const auto once = IndexedDayList::Extended(base, "5,3,c");
  const auto twice = IndexedDayList::Extended(once, "y");
  EXPECT_EQ(base->lines(), (LineList{"5,3,a", "x", "5,4,b"}));
  EXPECT_EQ(once->lines(), (LineList{"5,3,a", "x", "5,4,b", "5,3,c"}));
  EXPECT_EQ(twice->lines(), (LineList{"5,3,a", "x", "5,4,b", "5,3,c", "y"}));
  EXPECT_EQ(twice->size(), 5u);
  // The texts point into the base's lines: nothing was copied.
  std::vector<std::string_view> texts;
  twice->AppendTexts(2024, 5, 3, texts);
  ASSERT_EQ(texts, (std::vector<std::string_view>{"a", "c"}));
  EXPECT_EQ(texts[0].data(), base->lines()[0].data() + 4);
  EXPECT_TRUE(twice->AnyMatch(2024, 5, 4));
  EXPECT_FALSE(twice->AnyMatch(2024, 5, 5));
  const std::vector<MalformedDayLine> malformed = twice->Malformed();
  ASSERT_EQ(malformed.size(), 2u);
  EXPECT_EQ(malformed[0].line_number, 2u);
  EXPECT_EQ(malformed[1].line_number, 5u);
  EXPECT_EQ(malformed[1].line, "y");
  // The whole list, once put together, grows with the list.
  const LineList* whole = &twice->lines();
  const_cast<IndexedDayList&>(*twice).Append("5,5,d");
  EXPECT_EQ(&twice->lines(), whole);
  EXPECT_EQ(twice->lines().back(), "5,5,d");
  EXPECT_TRUE(twice->AnyMatch(2024, 5, 5));
  EXPECT_EQ(once->size(), 4u);
}

}  // namespace
}  // namespace velta
