/*
 * Builds the HTML of the team week page for the week holding `day`. The seven dates run from
 * WeekStart(day), and each is described by DescribeDay with one shared EquinoxCache. The output is
 * the page start, a header bar with links to the previous and next week, and then one grid. The
 * grid holds a names column followed by one column per day, with a header and one cell for each
 * member plus "その他". Escaping, chips and the page frame come from the helpers of the included html
 * headers.
 */
#include "server/http/week_page.h"

#include <array>

#include "server/http/html_text.h"
#include "server/http/month_page.h"
#include "server/http/page_layout.h"
#include "server/http/web_calendar.h"

namespace velta::http {

namespace {

// Unpadded year/month/day path segment, e.g. 2024, 3, 5 gives "2024/3/5".
std::string DayPath(const CivilDate& date) {
  return std::to_string(date.year) + "/" + std::to_string(date.month) + "/" +
         std::to_string(date.day);
}

// Month/day without year or padding, e.g. "3/5".
std::string ShortDate(const CivilDate& date) {
  return std::to_string(date.month) + "/" + std::to_string(date.day);
}

}  // namespace

std::string WeekPage(const WebSnapshot& snapshot, const CivilDate& day,
                     const CivilDate& today, const PageUser& user) {
  // dates[0] is this start and dates[6] is six days later, so the title runs from dates[0] to
  // dates[6].
  const CivilDate first = WeekStart(day);
  std::array<CivilDate, 7> dates;
  std::array<DayFacts, 7> facts;
  // A single cache passed to all seven DescribeDay calls so they share it.
  EquinoxCache equinoxes;
  for (int i = 0; i < 7; ++i) {
    dates[i] = AddDays(first, i);
    facts[i] = DescribeDay(dates[i], equinoxes);
  }
  std::string out;
  // Only a capacity hint; the page may grow past it.
  out.reserve(32 * 1024);
  AppendPageStart(out,
                  "週表 " + std::to_string(first.year) + "年" +
                      ShortDate(first) + "〜" + ShortDate(dates[6]),
                  snapshot);
  // Previous and next links jump exactly seven days from the week start, so they land on the
  // adjacent week's first day. The month link follows `day`, not `first`, so a week that straddles
  // two months links to the asked day's month.
  out += "<header class=\"bar\"><a class=\"nav\" rel=\"prev\" href=\"/week/" +
         DayPath(AddDays(first, -7)) + "\">&#8249; 前の週</a><h1>" +
         std::to_string(first.year) + "年" + ShortDate(first) + "〜" +
         ShortDate(dates[6]) +
         "</h1><a class=\"nav\" rel=\"next\" "
         "href=\"/week/" +
         DayPath(AddDays(first, 7)) +
         "\">次の週 &#8250;</a><a href=\"/week\">今週</a> <a href=\"/month/" +
         std::to_string(day.year) + "/" + std::to_string(day.month) +
         "\">月表</a>";
  AppendChangesLink(out);
  out += "<p class=\"updated\">" + UpdatedText(snapshot.published) + "</p>";
  AppendUserBar(out, user);
  out += "</header>\n";

  // A grid filled column by column: the names, then each day's header and
  // its cells, one per member and "その他".
  const int members = static_cast<int>(snapshot.members.size());
  // Rows are one header row, one per member and one for "その他": with 3 members this gives
  // repeat(5,auto).
  out += "<div class=\"week\" style=\"grid-template-rows:repeat(" +
         std::to_string(members + 2) +
         ",auto)\"><div class=\"names\"><div></div>";
  // Runs members + 1 times; row == members is the "その他" row.
  for (int row = 0; row <= members; ++row) {
    out += "<div>";
    AppendEscaped(out, row < members ? snapshot.members[row] : "その他");
    out += "</div>";
  }
  out += "</div>";
  for (int i = 0; i < 7; ++i) {
    out += "\n<div class=\"wday" + DayClasses(facts[i]);
    // Only the column whose date equals `today` gets the extra class.
    if (dates[i] == today) out += " today";
    out += "\"><div class=\"wh\"><a class=\"num\" href=\"" +
           DayListPath(dates[i]) + "\">" + ShortDate(dates[i]) + "(" +
           WeekdayName(facts[i].weekday) + ")</a><span class=\"rk\">" +
           facts[i].rokuyo + "</span>";
    AppendAddLink(out, dates[i], today, user);
    if (!facts[i].holiday.empty()) {
      out += "<span class=\"hn\">" + Escaped(facts[i].holiday) + "</span>";
    }
    out += "</div>";
    bool any = false;
    for (int row = 0; row <= members; ++row) {
      // Chips are built apart from `out` so that their emptiness can choose the cell's class
      // before the cell is written.
      std::string chips;
      AppendChips(chips, snapshot, dates[i].month, dates[i].day,
                  row < members ? row : -1, false, user);
      out +=
          chips.empty() ? "<div class=\"cell none\">" : "<div class=\"cell\">";
      out += "<span class=\"who\">";
      AppendEscaped(out, row < members ? snapshot.members[row] : "その他");
      out += "</span>" + chips + "</div>";
      // Stays false only when every row of the day had no chips, which is what triggers the "no
      // entries" paragraph below.
      any = any || !chips.empty();
    }
    if (!any) out += "<p class=\"none\">予定はありません</p>";
    out += "</div>";
  }
  out += "</div>\n";
  AppendPageEnd(out);
  return out;
}

}  // namespace velta::http
