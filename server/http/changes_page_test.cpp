/*
 * Checks ChangesPage and the /changes route with snapshots whose recent changes are built in the
 * test. Helpers turn a local wall-clock time into epoch seconds, encode lines into CP932 as the
 * journal stores them, and attach records to a snapshot whose two member names share a prefix. The
 * tests cover ordering, the year shown only for other years, and escaping of member and entry
 * text. They also cover bolding of the longest member name, raw output of lines that are no
 * month/day line, the line cap with its count, the empty cases, routing, and links from the month
 * and week pages.
 */
#include "server/http/changes_page.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>

#include "server/http/month_page.h"
#include "server/http/web_router.h"
#include "server/http/web_test_support.h"
#include "server/http/week_page.h"

namespace velta::http {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The day every page is rendered against; records from its year show no year.
const CivilDate kToday{2026, 12, 14};

// The epoch seconds of a local wall-clock time, whatever the zone.
std::int64_t LocalTime(int year, int month, int day, int hour, int minute) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  // tm_isdst -1 lets mktime decide daylight saving, so the expected clock text matches whatever
  // zone the test runs in.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// A record of UTF-8 lines, stored as CP932 the way the journal holds them.
ChangeRecord Record(std::int64_t time, const char* member, const char* road,
                    std::vector<std::string> added,
                    std::vector<std::string> removed) {
  ChangeRecord record;
  record.time = time;
  record.member = member;
  record.road = road;
  for (const std::string& line : added)
    record.added.push_back(EncodeCp932(line));
  for (const std::string& line : removed) {
    record.removed.push_back(EncodeCp932(line));
  }
  return record;
}

// A snapshot of members 山田 and 山田太郎 with `records` as its recent
// changes (newest first).
std::shared_ptr<const WebSnapshot> WithChanges(
    std::vector<ChangeRecord> records) {
  // 山田 is a prefix of 山田太郎, so the pair shows whether the longest name wins; Snapshot returns a
  // pointer to const, hence the const_pointer_cast to set recent afterwards.
  auto snapshot = testing::Snapshot({}, {"山田", "山田太郎"});
  std::const_pointer_cast<WebSnapshot>(snapshot)->recent =
      std::make_shared<const std::vector<ChangeRecord>>(std::move(records));
  return snapshot;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Each search resumes past the previous match, so overlapping occurrences are not counted.
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

TEST(ChangesPage, ListsChangesNewestFirstWithReadableEscapedLines) {
  // Three records, newest first. The first carries markup in its member and line to prove
  // escaping, the second has no member and two lines that stay raw, and the third is from the year
  // before kToday.
  std::vector<ChangeRecord> records = {
      Record(LocalTime(2026, 12, 13, 14, 5), "佐藤<script>alert(1)</script>",
             "入力画面", {"12,13,山田太郎会議<b>&"}, {}),
      Record(LocalTime(2026, 3, 1, 9, 0), "", "直接編集",
             {"不正な行", "2026,0,5,3,山田年休"}, {"1,5,山田年休"}),
      Record(LocalTime(2025, 12, 31, 23, 59), "田中", "修正画面",
             {"12,31,来客"}, {}),
  };
  records[0].address = "192.168.1.5";
  const std::string page = ChangesPage(*WithChanges(records), kToday);

  const std::size_t first = page.find(">12月13日 14:05</time>");
  const std::size_t second = page.find(">3月1日 9:00</time>");
  // Another year than today's names its year.
  const std::size_t third = page.find(">2025年12月31日 23:59</time>");
  ASSERT_NE(first, std::string::npos) << page;
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);

  // Slicing between time stamps isolates each record's markup for the checks below.
  const std::string newest = page.substr(first, second - first);
  EXPECT_THAT(newest, HasSubstr("<span class=\"who\">佐藤&lt;script&gt;alert(1)"
                                "&lt;/script&gt;</span>"));
  EXPECT_THAT(newest, HasSubstr(">入力画面<"));
  EXPECT_THAT(newest, HasSubstr(">192.168.1.5<"));
  // The longest member name the entry starts with is set off.
  EXPECT_THAT(newest, HasSubstr("＋</span> <span class=\"md\">12月13日</span> "
                                "<b>山田太郎</b>会議&lt;b&gt;&amp;</li>"));
  // No unescaped script tag may appear anywhere on the page.
  EXPECT_THAT(page, Not(HasSubstr("<script>alert")));

  const std::string middle = page.substr(second, third - second);
  EXPECT_THAT(middle, HasSubstr("<span class=\"who\">—</span>"));
  EXPECT_THAT(middle, HasSubstr(">直接編集<"));
  EXPECT_THAT(middle, HasSubstr("－</span> <span class=\"md\">1月5日</span> "
                                "<b>山田</b>年休</li>"));
  // Lines that are no month/day line stay as they are.
  EXPECT_THAT(middle, HasSubstr("＋</span> 不正な行</li>"));
  EXPECT_THAT(middle, HasSubstr("＋</span> 2026,0,5,3,山田年休</li>"));
  // The removed line before the added ones.
  EXPECT_LT(middle.find("1月5日"), middle.find("不正な行"));
  // A name that is no member's stays part of the text.
  EXPECT_THAT(page.substr(third),
              HasSubstr("<span class=\"md\">12月31日</span> 来客</li>"));
}

TEST(ChangesPage, ShowsAFewLinesOfAChangeAndCountsTheRest) {
  struct Case {
    const char* name;
    int removed, added;
    std::size_t shown_removed, shown_added;
    const char* more;  // the line after the shown ones; "" for none
  };
  // The cap of 5 spans removed and then added lines: 6 removed show 5 and "ほか 1 行", 40 removed
  // show 5 and "ほか 35 行", and 3 removed with 40 added show 3 and 2 and "ほか 38 行".
  const Case kCases[] = {
      {"exactly-the-cap", 5, 0, 5, 0, ""},
      {"one-over", 6, 0, 5, 0, "ほか 1 行"},
      {"month-deletion", 40, 0, 5, 0, "ほか 35 行"},
      {"removed-then-added", 3, 40, 3, 2, "ほか 38 行"},
      {"added-only", 0, 2, 0, 2, ""},
  };
  for (const Case& c : kCases) {
    std::vector<std::string> added, removed;
    for (int i = 1; i <= c.removed; ++i) {
      removed.push_back("5," + std::to_string(i) + ",山田年休");
    }
    for (int i = 1; i <= c.added; ++i) {
      added.push_back("6," + std::to_string(i) + ",山田出張");
    }
    const std::string page = ChangesPage(
        *WithChanges({Record(0, "山田", "月指定データ削除", added, removed)}),
        kToday);
    EXPECT_EQ(Count(page, "<li class=\"del\">"), c.shown_removed) << c.name;
    EXPECT_EQ(Count(page, "<li class=\"add\">"), c.shown_added) << c.name;
    // The count item must close the list directly, and with no overflow no "more" item may appear.
    if (*c.more) {
      EXPECT_THAT(page, HasSubstr(std::string("<li class=\"more\">") + c.more +
                                  "</li></ul>"))
          << c.name;
    } else {
      EXPECT_THAT(page, Not(HasSubstr("class=\"more\""))) << c.name;
    }
  }
  // A change that touched no line still shows who made it.
  const std::string page =
      ChangesPage(*WithChanges({Record(0, "山田", "整理", {}, {})}), kToday);
  // A record with no lines still names its member and says that no line changed.
  EXPECT_THAT(page, HasSubstr("<span class=\"who\">山田</span>"));
  EXPECT_THAT(page, HasSubstr("行の変更はありません"));
}

TEST(ChangesPage, SaysSoWithoutAJournalOrAChange) {
  const auto without = testing::Snapshot({"12,13,山田会議"}, {"山田"});
  ASSERT_EQ(without->recent, nullptr);
  // A null recent and an empty vector must both give the same sentence and no change items.
  for (const auto& snapshot : {without, WithChanges({})}) {
    const std::string page = ChangesPage(*snapshot, kToday);
    EXPECT_THAT(page, HasSubstr("<h1>最近の変更</h1>"));
    EXPECT_THAT(page, HasSubstr("記録された変更はありません"));
    EXPECT_THAT(page, Not(HasSubstr("class=\"change\"")));
  }
}

TEST(ChangesPage, IsServedLiveAndLinkedFromTheOtherPages) {
  const auto snapshot =
      WithChanges({Record(LocalTime(2026, 12, 13, 14, 5), "山田", "入力画面",
                          {"12,13,山田会議"}, {})});
  // HEAD must get the same status, type, tag and body from Route as GET.
  for (const char* method : {"GET", "HEAD"}) {
    const WebResponse response =
        Route({method, "/changes", {}, ""}, *snapshot, kToday);
    EXPECT_EQ(response.status, 200) << method;
    EXPECT_EQ(response.content_type, "text/html; charset=utf-8");
    EXPECT_FALSE(response.etag.empty());
    EXPECT_THAT(response.body, HasSubstr("<title>最近の変更</title>"));
    EXPECT_THAT(response.body, HasSubstr(">12月13日 14:05<"));
    // The element the live script swaps when a newer list is published.
    EXPECT_THAT(response.body,
                HasSubstr("<main id=\"content\" data-version=\"id1\">"));
    EXPECT_THAT(response.body, HasSubstr("fetch('/events'"));
  }
  // A trailing slash is a different path and gives 404, and POST to the page gives 405.
  EXPECT_EQ(Route({"GET", "/changes/", {}, ""}, *snapshot, kToday).status, 404);
  EXPECT_EQ(Route({"POST", "/changes", {}, ""}, *snapshot, kToday).status, 405);
  // Both the month page and the week page must link to /changes.
  EXPECT_THAT(MonthPage(*snapshot, 2026, 12, kToday),
              HasSubstr("<a href=\"/changes\">最近の変更</a>"));
  EXPECT_THAT(WeekPage(*snapshot, kToday, kToday),
              HasSubstr("<a href=\"/changes\">最近の変更</a>"));
}

}  // namespace
}  // namespace velta::http
