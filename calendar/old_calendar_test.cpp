/*
 * Checks the embedded JDOLDCAL text byte for byte, the leap months and month lengths it encodes,
 * lookups and rokuyo at the table's edges and at int32 extremes, agreement of the binary search
 * with a linear scan over every day near the table, and which small hand-made texts Parse accepts
 * or rejects.
 */
#include "calendar/old_calendar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "calendar/julius.h"

namespace velta {
namespace {

// Splits only at CR LF, so a bare CR or LF stays inside a line. A final CR LF yields no empty
// trailing element.
std::vector<std::string> SplitCrLf(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(pos));
      break;
    }
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

TEST(OldCalendarTest, ResourceTextIsExact) {
  EXPECT_EQ(kJdOldCalText.size(), 2939u);
  ASSERT_TRUE(kJdOldCalText.ends_with("\r\n"));
  // With 260 CR, 260 LF, a closing CR LF and 260 pieces from the split, every CR is paired with an
  // LF: no bare line break exists.
  EXPECT_EQ(std::count(kJdOldCalText.begin(), kJdOldCalText.end(), '\n'), 260);
  EXPECT_EQ(std::count(kJdOldCalText.begin(), kJdOldCalText.end(), '\r'), 260);
  const auto lines = SplitCrLf(kJdOldCalText);
  ASSERT_EQ(lines.size(), 260u);
  EXPECT_EQ(lines.front(), "2447889,12");
  EXPECT_EQ(lines[1], "2447919,1");
  EXPECT_EQ(lines.back(), "2455537,11");
  // The first line of every old-calendar year group.
  for (const char* line :
       {"2448303,1", "2448657,1", "2449011,1", "2449394,1", "2449749,1",
        "2450133,1", "2450488,1", "2450842,1", "2451226,1", "2451580,1",
        "2451934,1", "2452318,1", "2452672,1", "2453027,1", "2453411,1",
        "2453765,1", "2454150,1", "2454504,1", "2454858,1", "2455242,1"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

TEST(OldCalendarTest, LeapMonthsAndMonthLengths) {
  struct Leap {
    int32_t year;
    uint8_t month;
    uint8_t day;
    uint8_t code;
  };
  // Gregorian start dates of the eight leap months; each code is 100 plus the month the leap month
  // follows.
  const Leap kLeaps[] = {{1990, 6, 23, 105}, {1993, 4, 22, 103},
                         {1995, 9, 25, 108}, {1998, 6, 24, 105},
                         {2001, 5, 23, 104}, {2004, 3, 21, 102},
                         {2006, 8, 24, 107}, {2009, 6, 23, 105}};
  std::vector<std::string> leap_lines;
  for (const auto& l : kLeaps) {
    leap_lines.push_back(std::to_string(DateToJulius(l.year, l.month, l.day)) +
                         "," + std::to_string(l.code));
  }
  std::vector<std::string> found;
  const OldCalendarTable table = OldCalendarTable::Parse(kJdOldCalText);
  const auto& months = table.months();
  ASSERT_EQ(months.size(), 260u);
  for (size_t i = 0; i < months.size(); ++i) {
    if (months[i].code > 100) {
      found.push_back(std::to_string(months[i].first_day) + "," +
                      std::to_string(months[i].code));
    }
    if (i > 0) {
      // Consecutive starts lie 29 or 30 days apart for all 259 months the text closes.
      const int length = months[i].first_day - months[i - 1].first_day;
      EXPECT_TRUE(length == 29 || length == 30) << i;
    }
  }
  EXPECT_EQ(found, leap_lines);
}

TEST(OldCalendarTest, LookupAndRokuyo) {
  struct Case {
    const char* name;
    int32_t julius;
    OldDate old;
    uint8_t rokuyo;
  } const kCases[] = {
      {"before-table", 2447888, {0, 0}, 0},
      {"first-day", 2447889, {12, 1}, 6},
      {"old-new-year-1990", 2447919, {1, 1}, 1},
      {"leap-month-counts-as-5", 2448066, {105, 1}, 5},
      {"design-time-day", 2451136, {9, 30}, 2},
      {"y2000", 2451545, {11, 25}, 5},
      {"last-covered-day", 2455536, {10, 30}, 3},
      {"closing-line-day", 2455537, {0, 0}, 0},
      {"far-past", std::numeric_limits<int32_t>::min(), {0, 0}, 0},
      {"far-future", std::numeric_limits<int32_t>::max(), {0, 0}, 0},
  };
  // For y2000, old 11/25 gives (10 + 24) % 6 + 1 = 5; the last covered day, 10/30, gives (9 + 29)
  // % 6 + 1 = 3.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OldCalendarDate(c.julius), c.old);
    EXPECT_EQ(Rokuyo(c.julius), c.rokuyo);
    // The sentinel 99 shows that the out-parameter overload also writes zeros for uncovered days.
    uint8_t m = 99, d = 99;
    OldCalendarDate(c.julius, m, d);
    EXPECT_EQ((OldDate{m, d}), c.old);
  }
  EXPECT_STREQ(RokuyoNames[0], "不明");
  EXPECT_STREQ(RokuyoNames[6], "赤口");
  EXPECT_STREQ(SolarTermNames[13], "寒路");
  EXPECT_EQ(StemNames.size(), 10u);
  EXPECT_EQ(BranchNames.size(), 12u);
}

// Binary search must answer like the linear scan over the lines.
TEST(OldCalendarTest, LookupMatchesLinearScan) {
  const OldCalendarTable table = OldCalendarTable::Parse(kJdOldCalText);
  const auto& months = table.months();
  // The range starts 9 days before the first entry and ends 8 after the closing line. On the
  // closing day itself the inner loop finds no later start, so the expected date stays (0, 0), as
  // Lookup's does.
  for (int32_t j = 2447880; j <= 2455545; ++j) {
    OldDate expected;
    if (j >= months.front().first_day && j <= months.back().first_day) {
      for (size_t i = 1; i < months.size(); ++i) {
        if (j < months[i].first_day) {
          expected = {months[i - 1].code,
                      static_cast<uint8_t>(j - months[i - 1].first_day + 1)};
          break;
        }
      }
    }
    ASSERT_EQ(OldCalendarDate(j), expected) << j;
  }
}

TEST(OldCalendarTest, ParseRefusesMalformedText) {
  // The second text mixes leading blanks, a blank before the code, an empty CR LF line and a
  // trailing CR. Day 11 is day 2 of month 1, which starts at 10.
  for (const char* good : {"10,1\n20,2", " 10, 1\r\n\r\n20,2\r"}) {
    SCOPED_TRACE(good);
    const OldCalendarTable table = OldCalendarTable::Parse(good);
    EXPECT_EQ(table.months().size(), 2u);
    EXPECT_EQ(table.Lookup(11), (OldDate{1, 2}));
  }
  // Each bad text breaks a different rule: no digits, a missing comma, a start not above the
  // previous one, a code over 255, a day beyond int32, a third field, and a minus sign.
  for (const char* bad : {"10,1\nx,2", "10,1\n20", "10,1\n5,2", "10,300",
                          "99999999999,1", "10,1,2", "-10,1"}) {
    SCOPED_TRACE(bad);
    const OldCalendarTable table = OldCalendarTable::Parse(bad);
    EXPECT_TRUE(table.months().empty());
    // A rejected text leaves an empty table, so Lookup gives zeros even for the day the text
    // named.
    EXPECT_EQ(table.Lookup(10), OldDate{});
  }
}

}  // namespace
}  // namespace velta
