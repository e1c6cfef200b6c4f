#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "server/http/month_page.h"
#include "server/http/web_router.h"
#include "server/http/web_test_support.h"
#include "server/http/week_page.h"

namespace velta::http {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::Snapshot;

const CivilDate kToday{2026, 11, 3};  // a Tuesday and 文化の日

// The text of the element with id `id`, up to the next day cell.
std::string DayCell(const std::string& page, int day) {
  const std::size_t start = page.find("id=\"d" + std::to_string(day) + "\"");
  if (start == std::string::npos) return "";
  const std::size_t end = page.find("<div class=\"day", start);
  const std::size_t open = page.rfind("<div", start);
  return page.substr(open,
                     end == std::string::npos ? std::string::npos : end - open);
}

TEST(MonthPage, DaysCarryTheirClassesHolidaysRokuyoAndEntries) {
  auto s = Snapshot({"11,3,山田年休", "11,3,佐藤<script>alert(1)</script>",
                     "11,7,来客&見学", "12,3,山田別の月"},
                    {"山田", "佐藤"});
  const std::string page = MonthPage(*s, 2026, 11, kToday);
  const std::string third = DayCell(page, 3);
  EXPECT_THAT(third, HasSubstr("class=\"day hol today\""));
  EXPECT_THAT(third, HasSubstr("文化の日"));
  EXPECT_THAT(third, HasSubstr("<b>山田</b>年休"));
  EXPECT_THAT(third,
              HasSubstr("<b>佐藤</b>&lt;script&gt;alert(1)&lt;/script&gt;"));
  EXPECT_THAT(page, Not(HasSubstr("<script>alert")));
  EXPECT_THAT(DayCell(page, 1), HasSubstr("class=\"day sun\""));
  EXPECT_THAT(DayCell(page, 7), HasSubstr("class=\"day sat\""));
  EXPECT_THAT(DayCell(page, 7), HasSubstr("来客&amp;見学"));
  EXPECT_THAT(DayCell(page, 23), HasSubstr("勤労感謝の日"));
  EXPECT_THAT(page, Not(HasSubstr("別の月")));
  // Sunday the 1st needs no padding cell; every day has a rokuyo.
  EXPECT_THAT(page, Not(HasSubstr("day pad")));
  for (int day = 1; day <= 30; ++day) {
    EXPECT_THAT(DayCell(page, day),
                ::testing::ContainsRegex(
                    "class=\"rk\">(先勝|友引|先負|仏滅|大安|赤口)<"))
        << day;
  }
  // Today's list at the top, and the links to October and December.
  const std::size_t today = page.find("本日の予定 11月3日(火) 文化の日");
  ASSERT_NE(today, std::string::npos);
  EXPECT_LT(today, page.find("class=\"month\""));
  EXPECT_THAT(page, HasSubstr("href=\"/month/2026/10\""));
  EXPECT_THAT(page, HasSubstr("href=\"/month/2026/12\""));
}

TEST(MonthPage, MemberFilterKeepsOneMembersEntriesAndItsLinks) {
  auto s = Snapshot({"2,17,山田年休", "2,17,佐藤出張"}, {"山田", "佐藤"});
  const std::string page = MonthPage(*s, 2026, 2, kToday, 1);
  EXPECT_THAT(page, HasSubstr("出張"));
  EXPECT_THAT(page, Not(HasSubstr("年休")));
  EXPECT_THAT(page, HasSubstr("/month/2026/3?member=%E4%BD%90%E8%97%A4"));
  EXPECT_THAT(page, HasSubstr("<option value=\"佐藤\" selected>"));
  // The old new year 2026-02-17 is 先勝; Sunday the 1st of February.
  EXPECT_THAT(DayCell(page, 17), HasSubstr(">先勝<"));
}

TEST(WeekPage, OneRowPerMemberInDirectoryOrderThenOthers) {
  auto s = Snapshot(
      {"11,3,佐藤出張", "11,4,山田会議", "11,4,来客<b>", "11,9,山田次週"},
      {"山田", "佐藤"});
  const std::string page = WeekPage(*s, {2026, 11, 5}, kToday);
  const std::size_t yamada = page.find("<tr><th>山田</th>");
  const std::size_t sato = page.find("<tr><th>佐藤</th>");
  const std::size_t other = page.find("<tr><th>その他</th>");
  ASSERT_NE(yamada, std::string::npos);
  ASSERT_NE(sato, std::string::npos);
  ASSERT_NE(other, std::string::npos);
  EXPECT_LT(yamada, sato);
  EXPECT_LT(sato, other);
  const std::string yamada_row = page.substr(yamada, sato - yamada);
  EXPECT_THAT(yamada_row, HasSubstr(">会議<"));
  EXPECT_THAT(yamada_row, Not(HasSubstr("山田会議")));
  EXPECT_THAT(page.substr(sato, other - sato), HasSubstr(">出張<"));
  EXPECT_THAT(page.substr(other), HasSubstr("来客&lt;b&gt;"));
  EXPECT_THAT(page, Not(HasSubstr("次週")));
  EXPECT_THAT(page, HasSubstr("11/1(日)"));
  EXPECT_THAT(page, HasSubstr("11/7(土)"));
  EXPECT_THAT(page, HasSubstr("文化の日"));
  EXPECT_THAT(page, HasSubstr("href=\"/week/2026/10/25\""));
  EXPECT_THAT(page, HasSubstr("href=\"/week/2026/11/8\""));
}

TEST(Route, AnswersEachPathOrNotFound) {
  auto s = Snapshot({"11,3,山田年休"}, {"山田"});
  struct Case {
    const char* method;
    const char* path;
    const char* member;
    int status;
    const char* type;  // content type prefix
  };
  const Case kCases[] = {
      {"GET", "/", "", 200, "text/html"},
      {"GET", "/month/2026/11", "", 200, "text/html"},
      {"GET", "/month/2026/13", "", 404, "text/html"},
      {"GET", "/month/2026/0", "", 404, "text/html"},
      {"GET", "/month/99999/1", "", 404, "text/html"},
      {"GET", "/month/2026/+1", "", 404, "text/html"},
      {"GET", "/month/2026", "", 404, "text/html"},
      {"GET", "/week", "", 200, "text/html"},
      {"GET", "/week/2026/2/29", "", 404, "text/html"},
      {"GET", "/week/2028/2/29", "", 200, "text/html"},
      {"HEAD", "/velta.ics", "", 200, "text/calendar"},
      {"GET", "/velta.ics", "山田", 200, "text/calendar"},
      {"GET", "/velta.ics", "田中", 404, "text/html"},
      {"GET", "/holidays.ics", "", 200, "text/calendar"},
      {"GET", "/../etc/passwd", "", 404, "text/html"},
      {"GET", "/velta.lst", "", 404, "text/html"},
      {"GET", "/month/2026/11/", "", 404, "text/html"},
      {"POST", "/", "", 405, "text/html"},
      {"DELETE", "/velta.ics", "", 405, "text/html"},
  };
  for (const Case& c : kCases) {
    WebRequest request{c.method, c.path, {}, ""};
    if (*c.member) request.query["member"] = c.member;
    const WebResponse response = Route(request, *s, kToday);
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.path;
    EXPECT_TRUE(response.content_type.starts_with(c.type))
        << c.path << " " << response.content_type;
  }
  EXPECT_TRUE(Route({"GET", "/events", {}, ""}, *s, kToday).events);
}

TEST(Route, EtagAnswers304UntilTheListOrTheDayChanges) {
  auto s = Snapshot({"11,3,山田年休"}, {"山田"});
  const WebResponse first = Route({"GET", "/velta.ics", {}, ""}, *s, kToday);
  ASSERT_FALSE(first.etag.empty());
  const WebResponse again =
      Route({"GET", "/velta.ics", {}, first.etag}, *s, kToday);
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
  EXPECT_EQ(
      Route({"GET", "/velta.ics", {}, first.etag}, *s, {2026, 11, 4}).status,
      200);
  auto t = BuildSnapshot({}, {}, 0, "id2");
  EXPECT_EQ(Route({"GET", "/velta.ics", {}, first.etag}, *t, kToday).status,
            200);
  EXPECT_EQ(
      Route({"GET", "/velta.ics", {{"member", "山田"}}, first.etag}, *s, kToday)
          .status,
      200);
}

}  // namespace
}  // namespace velta::http
