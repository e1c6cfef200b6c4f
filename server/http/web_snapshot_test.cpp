/*
 * Checks how BuildSnapshot, reached through the Snapshot helper that first encodes the UTF-8 lines
 * and names as CP932, splits list lines into dated entries and matches them to members. It also
 * checks how EntryDate places a bare month and day within a window that depends on today.
 */
#include "server/http/web_snapshot.h"

#include <gtest/gtest.h>

#include "server/http/web_calendar.h"
#include "server/http/web_test_support.h"

namespace velta::http {
namespace {

using testing::Snapshot;

TEST(WebSnapshot, EntryBelongsToLongestMemberNameItStartsWith) {
  // Both 山田 and 山田太郎 begin the first line, and the longer name wins, so that entry gets member 1
  // and text 出張. The empty name is dropped from members. A line that matches no name keeps member
  // -1, and its text is the whole entry.
  auto s = Snapshot({"5,3,山田太郎出張", "5,3,山田午前半休", "5,3,来客あり"},
                    {"山田", "山田太郎", ""});
  ASSERT_EQ(s->members, (std::vector<std::string>{"山田", "山田太郎"}));
  ASSERT_EQ(s->entries.size(), 3u);
  EXPECT_EQ(s->entries[0].member, 1);
  EXPECT_EQ(s->entries[0].text, "出張");
  EXPECT_EQ(s->entries[1].member, 0);
  EXPECT_EQ(s->entries[1].text, "午前半休");
  EXPECT_EQ(s->entries[2].member, -1);
  EXPECT_EQ(s->entries[2].text, "来客あり");
  EXPECT_EQ(s->EntriesOn(5, 3), (std::vector<int>{0, 1, 2}));
}

TEST(WebSnapshot, OnlyThreeFieldLinesWithARealMonthAndDayAreEntries) {
  // Only 05,03,山田年休 (a leading zero is accepted) and 5,3, (with empty text) survive. Lines with a
  // fourth or fifth field, month 13, day 32, no commas, or nothing at all are each dropped.
  auto s = Snapshot({"05,03,山田年休", "5,3,山田会議,資料", "abc", "", "13,1,x",
                     "5,32,x", "2026,0,5,3,x", "5,2,1,x", "5,3,"},
                    {"山田"});
  ASSERT_EQ(s->entries.size(), 2u);
  EXPECT_EQ(s->entries[0].entry, "山田年休");
  EXPECT_EQ(s->entries[1].entry, "");
  EXPECT_EQ(s->EntriesOn(5, 3).size(), 2u);
}

TEST(EntryDate, MapsMonthAndDayIntoTheTwelveMonthsFromLastMonth) {
  struct Case {
    const char* name;
    CivilDate today;
    int month, day;
    std::optional<CivilDate> want;
  };
  // Each case expects a result from last month through ten months ahead. With a December 12 today,
  // month 10 resolves into the following year. A day that does not exist in its resolved year,
  // such as February 29 in a common year or April 31, gives nullopt.
  const Case kCases[] = {
      {"last-month-first-day", {2026, 12, 12}, 11, 1, CivilDate{2026, 11, 1}},
      {"today", {2026, 12, 12}, 12, 12, CivilDate{2026, 12, 12}},
      {"earlier-this-month", {2026, 12, 12}, 12, 1, CivilDate{2026, 12, 1}},
      {"window-last-day", {2026, 12, 12}, 10, 31, CivilDate{2027, 10, 31}},
      {"january-wraps-to-december",
       {2027, 1, 5},
       12,
       24,
       CivilDate{2026, 12, 24}},
      {"january-next-november", {2027, 1, 5}, 11, 30, CivilDate{2027, 11, 30}},
      {"leap-day-in-leap-year", {2027, 12, 1}, 2, 29, CivilDate{2028, 2, 29}},
      {"leap-day-in-common-year", {2026, 12, 12}, 2, 29, std::nullopt},
      {"april-31", {2026, 12, 12}, 4, 31, std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(EntryDate(c.month, c.day, c.today), c.want) << c.name;
  }
}

}  // namespace
}  // namespace velta::http
