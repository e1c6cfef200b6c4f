#include "server/http/week_page.h"

#include <array>

#include "server/http/html_text.h"
#include "server/http/month_page.h"
#include "server/http/page_layout.h"
#include "server/http/web_calendar.h"

namespace velta::http {

namespace {

std::string DayPath(const CivilDate& date) {
  return std::to_string(date.year) + "/" + std::to_string(date.month) + "/" +
         std::to_string(date.day);
}

std::string ShortDate(const CivilDate& date) {
  return std::to_string(date.month) + "/" + std::to_string(date.day);
}

}  // namespace

std::string WeekPage(const WebSnapshot& snapshot, const CivilDate& day,
                     const CivilDate& today) {
  const CivilDate first = WeekStart(day);
  std::array<CivilDate, 7> dates;
  std::array<DayFacts, 7> facts;
  EquinoxCache equinoxes;
  for (int i = 0; i < 7; ++i) {
    dates[i] = AddDays(first, i);
    facts[i] = DescribeDay(dates[i], equinoxes);
  }
  std::string out;
  out.reserve(32 * 1024);
  AppendPageStart(out,
                  "週表 " + std::to_string(first.year) + "年" +
                      ShortDate(first) + "〜" + ShortDate(dates[6]),
                  snapshot);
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
  out += "<p class=\"updated\">" + UpdatedText(snapshot.published) +
         "</p></header>\n";

  out += "<div class=\"scroll\"><table class=\"week\"><thead><tr><th></th>";
  for (int i = 0; i < 7; ++i) {
    out += "<th class=\"day" + DayClasses(facts[i]);
    if (dates[i] == today) out += " today";
    out += "\"><span class=\"num\">" + ShortDate(dates[i]) + "(" +
           WeekdayName(facts[i].weekday) + ")</span> <span class=\"rk\">" +
           facts[i].rokuyo + "</span>";
    if (!facts[i].holiday.empty()) {
      out += "<div class=\"hn\">" + Escaped(facts[i].holiday) + "</div>";
    }
    out += "</th>";
  }
  out += "</tr></thead>\n<tbody>";
  const int rows = static_cast<int>(snapshot.members.size());
  for (int row = 0; row <= rows; ++row) {
    const int member = row < rows ? row : -1;
    out += "\n<tr><th>";
    AppendEscaped(out, row < rows ? snapshot.members[row] : "その他");
    out += "</th>";
    for (int i = 0; i < 7; ++i) {
      out += dates[i] == today ? "<td class=\"today\">" : "<td>";
      AppendChips(out, snapshot, dates[i].month, dates[i].day, member, false);
      out += "</td>";
    }
    out += "</tr>";
  }
  out += "</tbody></table></div>\n";
  AppendPageEnd(out);
  return out;
}

}  // namespace velta::http
