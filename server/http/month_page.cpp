/*
 * Renders the month page as one HTML string between AppendPageStart and AppendPageEnd. The header
 * bar holds the previous/next month and week links, a member filter form and the update time,
 * followed by a section of today's entries. Then comes a grid of seven weekday headings, blank
 * cells up to the first day's weekday, and one cell per day with its rokuyo, holiday, add link and
 * chips. The chosen member, or kAllMembers for everyone, filters both today's list and the chips,
 * and the month links carry it on by name.
 */
#include "server/http/month_page.h"

#include "server/http/html_text.h"
#include "server/http/page_layout.h"
#include "server/http/web_calendar.h"

namespace velta::http {

namespace {

// Numbers are not padded: year 2027 and month 1 give /month/2027/1. The member goes by encoded
// name, not index, and is left off when negative.
std::string MonthLink(int year, int month, const WebSnapshot& snapshot,
                      int member) {
  std::string link =
      "/month/" + std::to_string(year) + "/" + std::to_string(month);
  if (member >= 0) link += "?member=" + QueryEncoded(snapshot.members[member]);
  return link;
}

void AppendFilter(std::string& out, const WebSnapshot& snapshot, int year,
                  int month, int member) {
  // A GET form to the same month. The empty option stands for everyone, and each other option
  // carries a member's name, so submitting sends ?member=<name> as MonthLink does.
  out += "<form class=\"filter\" method=\"get\" action=\"/month/" +
         std::to_string(year) + "/" + std::to_string(month) +
         "\"><label>メンバー <select name=\"member\"><option value=\"\">全員"
         "</option>";
  for (std::size_t i = 0; i < snapshot.members.size(); ++i) {
    out += "<option value=\"";
    AppendEscaped(out, snapshot.members[i]);
    // The shown member is matched by index.
    out += static_cast<int>(i) == member ? "\" selected>" : "\">";
    AppendEscaped(out, snapshot.members[i]);
    out += "</option>";
  }
  out += "</select></label> <button type=\"submit\">表示</button></form>\n";
}

void AppendToday(std::string& out, const WebSnapshot& snapshot,
                 const CivilDate& today, int member, const PageUser& user) {
  EquinoxCache equinoxes;
  const DayFacts facts = DescribeDay(today, equinoxes);
  out += "<section class=\"today\"><h2>本日の予定 " +
         std::to_string(today.month) + "月" + std::to_string(today.day) +
         "日(" + WeekdayName(facts.weekday) + ")";
  if (!facts.holiday.empty()) out += " " + Escaped(facts.holiday);
  if (!facts.rokuyo.empty()) out += " " + facts.rokuyo;
  out += "</h2>";
  // Items gather in their own string so that, when none match, the no-entries line replaces the
  // list.
  std::string items;
  for (int index : snapshot.EntriesOn(today.month, today.day)) {
    const WebEntry& entry = snapshot.entries[index];
    if (member != kAllMembers && entry.member != member) continue;
    items += "<li class=\"chip\">";
    AppendEntry(items, snapshot, entry, true, user);
    items += "</li>";
  }
  if (items.empty()) {
    out += "<p class=\"none\">予定はありません</p>";
  } else {
    out += "<ul class=\"chips\">" + items + "</ul>";
  }
  out += "</section>\n";
}

}  // namespace

// Keeps only `member`'s entries unless it is kAllMembers. The list opens at the first match, so a
// day without one writes nothing at all.
void AppendChips(std::string& out, const WebSnapshot& snapshot, int month,
                 int day, int member, bool with_member, const PageUser& user) {
  bool any = false;
  for (int index : snapshot.EntriesOn(month, day)) {
    const WebEntry& entry = snapshot.entries[index];
    if (member != kAllMembers && entry.member != member) continue;
    if (!any) out += "<ul class=\"chips\">";
    any = true;
    out += "<li class=\"chip\">";
    AppendEntry(out, snapshot, entry, with_member, user);
    out += "</li>";
  }
  if (any) out += "</ul>";
}

std::string MonthPage(const WebSnapshot& snapshot, int year, int month,
                      const CivilDate& today, int member,
                      const PageUser& user) {
  std::string out;
  // Room for a typical page, so appending rarely reallocates.
  out.reserve(32 * 1024);
  const std::string title =
      std::to_string(year) + "年" + std::to_string(month) + "月 予定表";
  AppendPageStart(out, title, snapshot);

  // January's previous month is December of the year before, and December's next month is January
  // of the year after.
  const int prev_year = month == 1 ? year - 1 : year;
  const int prev_month = month == 1 ? 12 : month - 1;
  const int next_year = month == 12 ? year + 1 : year;
  const int next_month = month == 12 ? 1 : month + 1;
  // The week link opens on today when this is the current month, otherwise on the 1st.
  out += "<header class=\"bar\"><a class=\"nav\" rel=\"prev\" href=\"" +
         MonthLink(prev_year, prev_month, snapshot, member) + "\">&#8249; " +
         std::to_string(prev_month) + "月</a><h1>" + std::to_string(year) +
         "年" + std::to_string(month) +
         "月</h1><a class=\"nav\" rel=\"next\" "
         "href=\"" +
         MonthLink(next_year, next_month, snapshot, member) + "\">" +
         std::to_string(next_month) +
         "月 &#8250;</a><a href=\"/\">今月</a> <a href=\"/week/" +
         std::to_string(year) + "/" + std::to_string(month) + "/" +
         (year == today.year && month == today.month ? std::to_string(today.day)
                                                     : std::string("1")) +
         "\">週表</a>";
  AppendChangesLink(out);
  AppendFilter(out, snapshot, year, month, member);
  out += "<p class=\"updated\">" + UpdatedText(snapshot.published) + "</p>";
  AppendUserBar(out, user);
  out += "</header>\n";
  AppendToday(out, snapshot, today, member, user);

  out += "<div class=\"month\">";
  // Weekday 1 is the Sunday column and 7 is Saturday, the numbering facts.weekday uses for the
  // padding below.
  for (int weekday = 1; weekday <= 7; ++weekday) {
    out += "<div class=\"wd";
    if (weekday == 1) out += " sun";
    if (weekday == 7) out += " sat";
    out += std::string("\">") + WeekdayName(weekday) + "</div>";
  }
  EquinoxCache equinoxes;
  const int days = DaysInMonth(year, static_cast<uint8_t>(month));
  for (int day = 1; day <= days; ++day) {
    const CivilDate date{year, static_cast<uint8_t>(month),
                         static_cast<uint8_t>(day)};
    const DayFacts facts = DescribeDay(date, equinoxes);
    if (day == 1) {
      // Before day 1 come weekday − 1 empty cells: a month starting on weekday 4 gets three, so
      // day 1 falls in the fourth column.
      for (int pad = 1; pad < facts.weekday; ++pad) {
        out += "<div class=\"day pad\"></div>";
      }
    }
    out += "\n<div class=\"day" + DayClasses(facts);
    if (date == today) out += " today";
    // The id d<day> lets a link jump to a day's cell.
    out += "\" id=\"d" + std::to_string(day) + "\"><div class=\"dh\">" +
           "<a class=\"num\" href=\"" + DayListPath(date) + "\">" +
           std::to_string(day) + "<span class=\"wdn\">(" +
           WeekdayName(facts.weekday) + ")</span></a><span class=\"rk\">" +
           facts.rokuyo + "</span>";
    AppendAddLink(out, date, today, user);
    out += "</div>";
    if (!facts.holiday.empty()) {
      out += "<div class=\"hn\">" + Escaped(facts.holiday) + "</div>";
    }
    // with_member is true, so chips in the grid name their member.
    AppendChips(out, snapshot, month, day, member, true, user);
    out += "</div>";
  }
  out += "</div>\n";
  AppendPageEnd(out);
  return out;
}

}  // namespace velta::http
