// Schedule lists shared between day rules and grown one line at a time.

#include <gtest/gtest.h>

#include <random>

#include "calendar/day_rules.h"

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

TEST(SharedDayListTest, AppendedLinesMatchAsAfterARebuild) {
  std::mt19937 random(3);
  DayRules grown;
  LineList lines;
  for (int i = 0; i < 300; ++i) {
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

}  // namespace
}  // namespace velta
