/*
 * Checks the HTML pages, the router and the web assets against snapshots built from CP932 list
 * lines and a member directory, with today fixed at 2026-11-03. Month, week and day pages are
 * searched as plain text. Small helpers cut out one day's markup, so each assertion looks at a
 * single cell or day. PageUser constants stand for the read-only, signed-out and signed-in views,
 * and decide which add, edit, sign-in and sign-out controls must appear. The route tests walk
 * status codes and content types per path and method, check the manifest against the icons it
 * names, and check when an If-None-Match tag earns a 304.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "server/http/day_page.h"
#include "server/http/month_page.h"
#include "server/http/web_router.h"
#include "server/http/web_test_support.h"
#include "server/http/week_page.h"

namespace velta::http {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::Snapshot;

// Most expectations below rest on this date: it is a holiday, it is marked as today, and it fixes
// the window of dates the list can hold.
const CivilDate kToday{2026, 11, 3};  // a Tuesday and 文化の日

// Builds a WebRequest with only the fields these tests vary; every other field keeps its default.
WebRequest Request(std::string method, std::string path,
                   std::map<std::string, std::string> query = {},
                   std::string if_none_match = "") {
  WebRequest request;
  request.method = std::move(method);
  request.path = std::move(path);
  request.query = std::move(query);
  request.if_none_match = std::move(if_none_match);
  return request;
}

// The text of the element with id `id`, up to the next day cell.
std::string DayCell(const std::string& page, int day) {
  // The quotes around the id keep d1 from matching d10 to d19.
  const std::size_t start = page.find("id=\"d" + std::to_string(day) + "\"");
  // An absent day gives an empty string, which then fails every HasSubstr check instead of
  // throwing from substr.
  if (start == std::string::npos) return "";
  // The next cell's opening tag ends this one; for the month's last cell there may be none, and
  // the rest of the page is taken.
  const std::size_t end = page.find("<div class=\"day", start);
  // Steps back to the <div that carries the id, so the cell's class attribute is part of the
  // result.
  const std::size_t open = page.rfind("<div", start);
  return page.substr(open,
                     end == std::string::npos ? std::string::npos : end - open);
}

TEST(MonthPage, DaysCarryTheirClassesHolidaysRokuyoAndEntries) {
  // Each line is month,day,text: two entries on the 3rd, a script line to check escaping, an
  // ampersand on the 7th, and a December line that must not leak into November.
  auto s = Snapshot({"11,3,山田年休", "11,3,佐藤<script>alert(1)</script>",
                     "11,7,来客&見学", "12,3,山田別の月"},
                    {"山田", "佐藤"});
  const std::string page = MonthPage(*s, 2026, 11, kToday);
  const std::string third = DayCell(page, 3);
  // The 3rd is both a holiday and today, so both classes follow day.
  EXPECT_THAT(third, HasSubstr("class=\"day hol today\""));
  EXPECT_THAT(third, HasSubstr("文化の日"));
  EXPECT_THAT(third, HasSubstr("<b>山田</b>年休"));
  EXPECT_THAT(third,
              HasSubstr("<b>佐藤</b>&lt;script&gt;alert(1)&lt;/script&gt;"));
  // No raw script tag may survive anywhere on the page, not only in the cell.
  EXPECT_THAT(page, Not(HasSubstr("<script>alert")));
  EXPECT_THAT(DayCell(page, 1), HasSubstr("class=\"day sun\""));
  EXPECT_THAT(DayCell(page, 7), HasSubstr("class=\"day sat\""));
  EXPECT_THAT(DayCell(page, 7), HasSubstr("来客&amp;見学"));
  // A holiday with no entries still shows its name.
  EXPECT_THAT(DayCell(page, 23), HasSubstr("勤労感謝の日"));
  EXPECT_THAT(page, Not(HasSubstr("別の月")));
  // Sunday the 1st needs no padding cell; every day has a rokuyo.
  EXPECT_THAT(page, Not(HasSubstr("day pad")));
  // November has thirty days, and each cell must hold one of the six rokuyo names.
  for (int day = 1; day <= 30; ++day) {
    EXPECT_THAT(DayCell(page, day),
                ::testing::ContainsRegex(
                    "class=\"rk\">(先勝|友引|先負|仏滅|大安|赤口)<"))
        << day;
  }
  // Today's list at the top, and the links to October and December.
  const std::size_t today = page.find("本日の予定 11月3日(火) 文化の日");
  ASSERT_NE(today, std::string::npos);
  // The today list must come before the month grid.
  EXPECT_LT(today, page.find("class=\"month\""));
  EXPECT_THAT(page, HasSubstr("href=\"/month/2026/10\""));
  EXPECT_THAT(page, HasSubstr("href=\"/month/2026/12\""));
}

TEST(MonthPage, MemberFilterKeepsOneMembersEntriesAndItsLinks) {
  auto s = Snapshot({"2,17,山田年休", "2,17,佐藤出張"}, {"山田", "佐藤"});
  // The filter 1 picks the directory's second name, 佐藤, as the kept entry and the selected option
  // show.
  const std::string page = MonthPage(*s, 2026, 2, kToday, 1);
  EXPECT_THAT(page, HasSubstr("出張"));
  EXPECT_THAT(page, Not(HasSubstr("年休")));
  // The next month's link carries the filter on as a percent-encoded member query.
  EXPECT_THAT(page, HasSubstr("/month/2026/3?member=%E4%BD%90%E8%97%A4"));
  EXPECT_THAT(page, HasSubstr("<option value=\"佐藤\" selected>"));
  // The old new year 2026-02-17 is 先勝; Sunday the 1st of February.
  EXPECT_THAT(DayCell(page, 17), HasSubstr(">先勝<"));
}

// The part of the week page for the day `label` ("11/4(水)").
std::string WeekDay(const std::string& page, const std::string& label) {
  // The label is looked up as a whole text node between > and <, so one day's label does not match
  // inside other text.
  const std::size_t at = page.find(">" + label + "<");
  if (at == std::string::npos) return "";
  // Runs from the container holding the label to the next one; for the week's last day find gives
  // npos, and substr then clamps to the page's end.
  const std::size_t open = page.rfind("<div class=\"wday", at);
  return page.substr(open, page.find("<div class=\"wday", at) - open);
}

TEST(WeekPage, EachDayHoldsOneCellPerMemberInDirectoryOrderThenOthers) {
  auto s = Snapshot(
      {"11,3,佐藤出張", "11,4,山田会議", "11,4,来客<b>", "11,9,山田次週"},
      {"山田", "佐藤"});
  // Any date inside the week works: the 5th gives Sunday 11-01 to Saturday 11-07, as the labels
  // below show.
  const std::string page = WeekPage(*s, {2026, 11, 5}, kToday);
  // The names column, then seven days of 1 + 3 cells: a grid of 4 rows.
  EXPECT_THAT(page, HasSubstr("grid-template-rows:repeat(4,auto)"));
  EXPECT_THAT(page, HasSubstr("<div class=\"names\"><div></div><div>山田</div>"
                              "<div>佐藤</div><div>その他</div></div>"));
  const std::string wednesday = WeekDay(page, "11/4(水)");
  const std::size_t yamada = wednesday.find("<span class=\"who\">山田</span>");
  const std::size_t sato = wednesday.find("<span class=\"who\">佐藤</span>");
  const std::size_t other = wednesday.find("<span class=\"who\">その他</span>");
  ASSERT_NE(yamada, std::string::npos) << wednesday;
  ASSERT_NE(sato, std::string::npos);
  ASSERT_NE(other, std::string::npos);
  EXPECT_LT(yamada, sato);
  EXPECT_LT(sato, other);
  // The narrow layout leaves out the empty cells by their class and names
  // the member in each cell that is shown.
  EXPECT_THAT(wednesday.substr(yamada, sato - yamada), HasSubstr(">会議<"));
  // The member's name moves into the who label, so 山田会議 never appears joined.
  EXPECT_THAT(wednesday, Not(HasSubstr("山田会議")));
  EXPECT_THAT(wednesday.substr(0, sato),
              HasSubstr("<div class=\"cell\"><span class=\"who\">山田"));
  // 佐藤 has nothing on the 4th yet keeps a cell, marked none so the narrow layout can hide it.
  EXPECT_THAT(wednesday.substr(0, other),
              HasSubstr("<div class=\"cell none\"><span class=\"who\">佐藤"));
  EXPECT_THAT(wednesday.substr(other), HasSubstr("来客&lt;b&gt;"));
  // Other cells of the day have entries, so the whole-day empty message is not shown.
  EXPECT_THAT(wednesday, Not(HasSubstr("予定はありません")));
  const std::string tuesday = WeekDay(page, "11/3(火)");
  EXPECT_THAT(tuesday, HasSubstr("class=\"wday hol today\""));
  EXPECT_THAT(tuesday, HasSubstr("文化の日"));
  EXPECT_THAT(tuesday, HasSubstr(">出張<"));
  // Sunday has no entries at all, so it gets the message.
  EXPECT_THAT(WeekDay(page, "11/1(日)"), HasSubstr("予定はありません"));
  EXPECT_THAT(WeekDay(page, "11/7(土)"), HasSubstr("class=\"wday sat\""));
  EXPECT_THAT(page, Not(HasSubstr("次週")));
  // The previous and next weeks are linked by their Sundays, 10-25 and 11-08.
  EXPECT_THAT(page, HasSubstr("href=\"/week/2026/10/25\""));
  EXPECT_THAT(page, HasSubstr("href=\"/week/2026/11/8\""));
  EXPECT_THAT(tuesday, HasSubstr("href=\"/day?date=2026-11-03\""));
}

// The three states a page can be in for who looks at it.
const PageUser kReadOnly{};
const PageUser kSignedOut{true, false, "", ""};
// The name and the token hold characters that need escaping, so the header output shows whether
// both are escaped, once in text and once in an attribute.
const PageUser kSignedIn{true, true, "山田<i>", "a\"b<c>&d"};

// Counts matches that may overlap, since the search resumes one character after each hit:
// Count("aaa", "aa") is 2.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(PageHeader, OffersAddEditSignInOrSignOutAsTheUserMay) {
  auto s = Snapshot({"11,3,山田年休", "11,4,来客"}, {"山田<i>"});
  // Edit links carry the id of the entry's CP932 line, so the test derives the expected id the
  // same way.
  const std::string year_id = EntryId(EncodeCp932("11,3,山田年休"));
  struct Case {
    const char* name;
    PageUser user;
    bool login, logout, plus_and_edit;
  };
  // Only a signed-in user with writes allowed gets add and edit links; the sign-in link shows only
  // when signed out.
  const Case kCases[] = {
      {"read only", kReadOnly, false, false, false},
      {"signed out", kSignedOut, true, false, false},
      {"signed in", kSignedIn, false, true, true},
      // A session that outlived the passphrase: nothing to sign out from.
      {"no writes", {false, true, "山田", "x"}, false, false, false},
  };
  for (const Case& c : kCases) {
    const std::string pages[] = {
        MonthPage(*s, 2026, 11, kToday, kAllMembers, c.user),
        WeekPage(*s, kToday, kToday, c.user),
        DayPage(*s, kToday, kToday, c.user)};
    for (const std::string& page : pages) {
      // The first 40 bytes from the title label a failure with the case and the page.
      const std::string title =
          std::string(c.name) + ": " + page.substr(page.find("<title>"), 40);
      EXPECT_EQ(page.find("href=\"/login\"") != std::string::npos, c.login)
          << title;
      EXPECT_EQ(page.find("action=\"/logout\"") != std::string::npos, c.logout)
          << title;
      EXPECT_EQ(page.find("/add?date=2026-11-03") != std::string::npos,
                c.plus_and_edit)
          << title;
      EXPECT_EQ(
          page.find("href=\"/edit?id=" + year_id + "\"") != std::string::npos,
          c.plus_and_edit)
          << title;
      // The name holds <i>; whatever the case, it must never appear unescaped on any page.
      EXPECT_THAT(page, Not(HasSubstr("<i>")));
      if (c.logout) {
        EXPECT_THAT(page,
                    HasSubstr("<span class=\"name\">山田&lt;i&gt;</span>"));
        EXPECT_THAT(page,
                    HasSubstr("<form method=\"post\" action=\"/logout\"><input "
                              "type=\"hidden\" name=\"csrf\" value=\"a&quot;b&"
                              "lt;c&gt;&amp;d\">"));
      }
    }
  }
  // Signed in, every day of the month has its "＋" and every entry its
  // link, the one of 本日の予定 too.
  const std::string month =
      MonthPage(*s, 2026, 11, kToday, kAllMembers, kSignedIn);
  // November has 30 days, so 30 ＋ links.
  EXPECT_EQ(Count(month, "class=\"add\" href=\"/add?date=2026-11-"), 30);
  // The entry on the 3rd is linked twice: once in its day cell and once in today's list.
  EXPECT_EQ(Count(month, "href=\"/edit?id=" + year_id + "\""), 2);
  EXPECT_THAT(DayCell(month, 4),
              HasSubstr("<a class=\"edit\" href=\"/edit?id=" +
                        EntryId(EncodeCp932("11,4,来客")) + "\">来客</a>"));
  // All seven days of this week fall in the window, so seven ＋ links.
  EXPECT_EQ(Count(WeekPage(*s, kToday, kToday, kSignedIn), "class=\"add\""), 7);
}

// Each case counts the ＋ links of one month, so a month before or after the window has none and a
// month inside it has one per day.
TEST(PageHeader, PlusOnlyForDatesTheListCanHold) {
  // Today 2026-11-03: the list holds 2026-10-01 up to 2027-09-30.
  auto s = Snapshot({}, {"山田"});
  struct Case {
    int year, month, pluses;
  };
  // September 2026 lies before the window and October 2027 after it; February 2028 is further out
  // and also gets none.
  for (const Case& c : {Case{2026, 9, 0}, Case{2026, 10, 31}, Case{2027, 9, 30},
                        Case{2027, 10, 0}, Case{2028, 2, 0}}) {
    EXPECT_EQ(
        Count(MonthPage(*s, c.year, c.month, kToday, kAllMembers, kSignedIn),
              "href=\"/add?date="),
        c.pluses)
        << c.year << "/" << c.month;
  }
  // The week of 2026-09-27 to 10-03 across the window's start.
  const std::string week = WeekPage(*s, {2026, 9, 30}, kToday, kSignedIn);
  // Only 10-01 to 10-03 of that week fall in the window, so there are three links.
  EXPECT_EQ(Count(week, "href=\"/add?date="), 3);
  EXPECT_THAT(week, HasSubstr("/add?date=2026-10-01"));
  EXPECT_THAT(week, Not(HasSubstr("/add?date=2026-09-30")));
  // The window's last day still gets the big add link; the day after it gets none.
  EXPECT_THAT(DayPage(*s, {2027, 9, 30}, kToday, kSignedIn),
              HasSubstr("class=\"bigadd\" href=\"/add?date=2027-09-30\""));
  EXPECT_THAT(DayPage(*s, {2027, 10, 1}, kToday, kSignedIn),
              Not(HasSubstr("/add?date=")));
}

TEST(DayPage, ListsTheDaysEntriesWithItsFactsAndNeighbours) {
  auto s = Snapshot({"11,3,山田年休", "11,3,来客<script>", "11,4,山田会議",
                     "12,3,山田別の月"},
                    {"山田"});
  // The shown day is also today, so the 今日 mark appears.
  const std::string page = DayPage(*s, kToday, kToday);
  EXPECT_THAT(page, HasSubstr("<title>2026年11月3日(火) 予定</title>"));
  EXPECT_THAT(page, HasSubstr("<h1 class=\"date hol\">"));
  EXPECT_THAT(page, HasSubstr("<span class=\"mark\">今日</span>"
                              "<span class=\"hn\">文化の日</span>"));
  EXPECT_THAT(page, ::testing::ContainsRegex(
                        "<span class=\"rk\">(先勝|友引|先負|仏滅|大安|赤口)<"));
  // Entries keep their list order; 来客 does not start with a directory name, so it has no bold
  // part.
  EXPECT_THAT(page, HasSubstr("<ul class=\"entries\"><li><b>山田</b>年休</li>"
                              "<li>来客&lt;script&gt;</li></ul>"));
  EXPECT_THAT(page, Not(HasSubstr("会議")));
  EXPECT_THAT(page, Not(HasSubstr("別の月")));
  EXPECT_THAT(page, HasSubstr("rel=\"prev\" href=\"/day?date=2026-11-02\""));
  EXPECT_THAT(page, HasSubstr("rel=\"next\" href=\"/day?date=2026-11-04\""));
  EXPECT_THAT(page, HasSubstr("href=\"/week/2026/11/3\""));
  EXPECT_THAT(page, HasSubstr("href=\"/month/2026/11\""));

  // Across a year's end, on a day without entries and not today.
  const std::string new_year = DayPage(*s, {2026, 12, 31}, kToday);
  // On 12-31 the neighbours cross into 2027, no entries give the none paragraph, and a day that is
  // not today has no mark.
  EXPECT_THAT(new_year, HasSubstr("href=\"/day?date=2027-01-01\""));
  EXPECT_THAT(new_year, HasSubstr("href=\"/day?date=2026-12-30\""));
  EXPECT_THAT(new_year, HasSubstr("<p class=\"none\">予定はありません</p>"));
  EXPECT_THAT(new_year, Not(HasSubstr("class=\"mark\"")));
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
      {"GET", "/day", "", 200, "text/html"},
      {"GET", "/day?date=2028-02-29", "", 200, "text/html"},
      {"GET", "/day?date=2027-02-29", "", 404, "text/html"},
      {"GET", "/day?date=2026-13-01", "", 404, "text/html"},
      {"GET", "/day?date=2026/11/03", "", 404, "text/html"},
      {"GET", "/day?date=", "", 404, "text/html"},
      {"GET", "/day/2026-11-03", "", 404, "text/html"},
      {"GET", "/manifest.webmanifest", "", 200, "application/manifest+json"},
      {"HEAD", "/icon-192.png", "", 200, "image/png"},
      {"GET", "/icon-512.png", "", 200, "image/png"},
      {"GET", "/apple-touch-icon.png", "", 200, "image/png"},
      {"GET", "/velta.svg", "", 200, "image/svg+xml"},
      {"GET", "/icon-64.png", "", 404, "text/html"},
      {"POST", "/manifest.webmanifest", "", 405, "text/html"},
      {"GET", "/../etc/passwd", "", 404, "text/html"},
      {"GET", "/velta.lst", "", 404, "text/html"},
      {"GET", "/month/2026/11/", "", 404, "text/html"},
      {"POST", "/", "", 405, "text/html"},
      {"DELETE", "/velta.ics", "", 405, "text/html"},
  };
  for (const Case& c : kCases) {
    std::string path = c.path;
    // The query string is cut from the path and only date is put back as a query field, so
    // /day?date= reaches the router with an empty date.
    WebRequest request = Request(c.method, path.substr(0, path.find('?')));
    if (path.find("?date=") != std::string::npos) {
      // Takes everything after the first =, which is the date in each of these cases.
      request.query["date"] = path.substr(path.find('=') + 1);
    }
    // An empty member string means no member query at all.
    if (*c.member) request.query["member"] = c.member;
    const WebResponse response = Route(request, *s, kToday);
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.path;
    // Only a prefix is compared, so a charset parameter after the type does not matter.
    EXPECT_TRUE(response.content_type.starts_with(c.type))
        << c.path << " " << response.content_type;
  }
  // /events is flagged for the event stream rather than answered as a page.
  EXPECT_TRUE(Route(Request("GET", "/events"), *s, kToday).events);
  // Without a date the day list is today's.
  EXPECT_THAT(Route(Request("GET", "/day"), *s, kToday).body,
              HasSubstr("<title>2026年11月3日(火) 予定</title>"));
}

// The width and height in a PNG's header.
std::pair<int, int> PngSize(const std::string& png) {
  // Reads four bytes as a big-endian number, the byte order PNG uses for its integers.
  auto number = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
      value = value * 256 + static_cast<unsigned char>(png[i]);
    }
    return value;
  };
  // 24 bytes reach the end of the size fields: an 8-byte signature, a 4-byte chunk length, the
  // 4-byte type, then width at 16 and height at 20. A shorter file, or one without IHDR first,
  // gives 0x0, which fails the size check.
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      png.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  return {number(16), number(20)};
}

TEST(Route, ManifestNamesIconsThatAreServedInTheirSizes) {
  auto s = Snapshot({}, {});
  const WebResponse manifest =
      Route(Request("GET", "/manifest.webmanifest"), *s, kToday);
  ASSERT_EQ(manifest.status, 200);
  const auto json = nlohmann::json::parse(manifest.body);
  EXPECT_EQ(json["name"], "velta 予定表");
  EXPECT_EQ(json["short_name"], "velta");
  EXPECT_EQ(json["start_url"], "/");
  EXPECT_EQ(json["display"], "standalone");
  EXPECT_TRUE(json["theme_color"].get<std::string>().starts_with("#"));
  std::set<std::string> sizes;
  // Each icon the manifest names must be served with the declared type, and each PNG must really
  // have the declared size.
  for (const auto& icon : json["icons"]) {
    const std::string src = icon["src"];
    const WebResponse file = Route(Request("GET", src), *s, kToday);
    EXPECT_EQ(file.status, 200) << src;
    EXPECT_EQ(file.content_type, icon["type"].get<std::string>()) << src;
    if (icon["type"] == "image/png") {
      const auto [width, height] = PngSize(file.body);
      EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height),
                icon["sizes"].get<std::string>())
          << src;
    }
    sizes.insert(icon["sizes"].get<std::string>());
  }
  EXPECT_TRUE(sizes.contains("192x192"));
  EXPECT_TRUE(sizes.contains("512x512"));
  EXPECT_EQ(
      PngSize(Route(Request("GET", "/apple-touch-icon.png"), *s, kToday).body),
      (std::pair<int, int>{180, 180}));

  // An asset's tag holds across publishes and days.
  auto t = BuildSnapshot({}, {}, 0, "id2");
  // The tag from the first snapshot is sent to a snapshot with another id, on another day; a 304
  // shows that asset tags depend on neither.
  const WebResponse again =
      Route(Request("GET", "/icon-192.png", {},
                    Route(Request("GET", "/icon-192.png"), *s, kToday).etag),
            *t, {2027, 1, 1});
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());

  // Every page links the manifest and the icons.
  for (const char* path : {"/", "/week", "/day", "/changes"}) {
    const std::string body = Route(Request("GET", path), *s, kToday).body;
    EXPECT_THAT(body, HasSubstr("<link rel=\"manifest\" "
                                "href=\"/manifest.webmanifest\">"))
        << path;
    EXPECT_THAT(body, HasSubstr("<link rel=\"apple-touch-icon\" "
                                "href=\"/apple-touch-icon.png\">"))
        << path;
    EXPECT_THAT(body, HasSubstr("id=\"offline\" class=\"offline\" "
                                "role=\"alert\" hidden>"))
        << path;
  }
}

TEST(Route, EtagAnswers304UntilTheListOrTheDayChanges) {
  auto s = Snapshot({"11,3,山田年休"}, {"山田"});
  const WebResponse first = Route(Request("GET", "/velta.ics"), *s, kToday);
  ASSERT_FALSE(first.etag.empty());
  const WebResponse again =
      Route(Request("GET", "/velta.ics", {}, first.etag), *s, kToday);
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
  // The next day gives a new tag.
  EXPECT_EQ(
      Route(Request("GET", "/velta.ics", {}, first.etag), *s, {2026, 11, 4})
          .status,
      200);
  auto t = BuildSnapshot({}, {}, 0, "id2");
  // A snapshot with another id, and here no entries, gives a new tag.
  EXPECT_EQ(
      Route(Request("GET", "/velta.ics", {}, first.etag), *t, kToday).status,
      200);
  // A member filter gives a different feed, so the unfiltered tag does not match.
  EXPECT_EQ(
      Route(Request("GET", "/velta.ics", {{"member", "山田"}}, first.etag), *s,
            kToday)
          .status,
      200);
  // A page seen signed out is made again once signed in, and for another
  // session (its token is in the page).
  WebRequest page = Request("GET", "/");
  page.user = kSignedOut;
  page.if_none_match = Route(page, *s, kToday).etag;
  // The same user and the same snapshot: the tag matches.
  EXPECT_EQ(Route(page, *s, kToday).status, 304);
  page.user = kSignedIn;
  // Signing in changes the page, so the signed-out tag no longer matches.
  EXPECT_EQ(Route(page, *s, kToday).status, 200);
  page.if_none_match = Route(page, *s, kToday).etag;
  page.user.csrf = "other";
  // The page holds the session's token, so a different token needs a fresh page.
  EXPECT_EQ(Route(page, *s, kToday).status, 200);
}

}  // namespace
}  // namespace velta::http
