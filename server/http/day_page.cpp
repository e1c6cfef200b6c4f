/*
 * Builds the HTML of one day's page as a single string. It looks the date up once with DescribeDay
 * and then appends, in page order, a heading that links to the neighbouring days, the week and the
 * month, a line of facts, the day's entries and an add bar. AppendPageStart and AppendPageEnd
 * bracket everything in between.
 */
#include "server/http/day_page.h"

#include "server/http/html_text.h"
#include "server/http/page_layout.h"
#include "server/http/web_calendar.h"

namespace velta::http {

std::string DayPage(const WebSnapshot& snapshot, const CivilDate& date,
                    const CivilDate& today, const PageUser& user) {
  // Created for each call, so nothing is shared between requests for different days.
  EquinoxCache equinoxes;
  const DayFacts facts = DescribeDay(date, equinoxes);
  // For month 3 and day 5 this gives "3月5日(", then WeekdayName of the weekday, then ")"; the same
  // text serves the title and the heading.
  const std::string day_text = std::to_string(date.month) + "月" +
                               std::to_string(date.day) + "日(" +
                               WeekdayName(facts.weekday) + ")";
  std::string out;
  // Reserves room for a typical page so that the many appends below seldom reallocate.
  out.reserve(8 * 1024);
  AppendPageStart(out, std::to_string(date.year) + "年" + day_text + " 予定",
                  snapshot);
  const std::string year = std::to_string(date.year);
  const std::string month = std::to_string(date.month);
  out +=
      "<div class=\"dayview\"><header class=\"bar\"><nav class=\"daynav\">"
      "<a class=\"nav\" rel=\"prev\" href=\"" +
      DayListPath(AddDays(date, -1)) + "\">&#8249; 前日</a><h1 class=\"date" +
      DayClasses(facts) + "\"><small>" + year +
      "年</small><span class=\"num\">" + day_text +
      "</span></h1><a class=\"nav\" rel=\"next\" href=\"" +
      DayListPath(AddDays(date, 1)) +
      "\">翌日 &#8250;</a></nav><a href=\"/day\">今日</a> <a href=\"/week/" +
      year + "/" + month + "/" + std::to_string(date.day) +
      "\">週表</a> <a href=\"/month/" + year + "/" + month + "\">月表</a>";
  AppendChangesLink(out);
  AppendUserBar(out, user);
  out += "</header>\n<p class=\"facts\">";
  // The mark appears only when the shown date is the server's current date, not on the days before
  // or after it.
  if (date == today) out += "<span class=\"mark\">今日</span>";
  if (!facts.holiday.empty()) {
    out += "<span class=\"hn\">" + Escaped(facts.holiday) + "</span>";
  }
  if (!facts.rokuyo.empty()) {
    out += "<span class=\"rk\">" + facts.rokuyo + "</span>";
  }
  out += "<span class=\"updated\">" + UpdatedText(snapshot.published) +
         "</span></p>\n";

  std::string items;
  // Entries are gathered apart from the page so the empty case can be told: each pass adds at
  // least "<li>", so items stays empty exactly when EntriesOn yields no index.
  for (int index : snapshot.EntriesOn(date.month, date.day)) {
    items += "<li>";
    AppendEntry(items, snapshot, snapshot.entries[index], true, user);
    items += "</li>";
  }
  if (items.empty()) {
    out += "<p class=\"none\">予定はありません</p>";
  } else {
    out += "<ul class=\"entries\">" + items + "</ul>";
  }
  // Kept in sight at the bottom of a long list, on a bar of its own.
  std::string add;
  // AppendAddLink may append nothing, for example for a user who cannot write; in that case no add
  // bar is written at all.
  AppendAddLink(add, date, today, user, "bigadd");
  if (!add.empty()) out += "<div class=\"addbar\">" + add + "</div>";
  out += "</div>\n";
  AppendPageEnd(out);
  return out;
}

}  // namespace velta::http
