/*
 * Renders the recent-changes HTML page from a WebSnapshot: a header bar with links and the update
 * time, then one list item per ChangeRecord in the order the snapshot holds them. Each record
 * shows its local time, member, road and address, then up to kChangeLinesShown of its lines,
 * removed ones before added ones, with a count of the rest. Stored lines are CP932, so they are
 * converted to UTF-8 and escaped before output. Month/day lines are reformatted, with the longest
 * matching member name in bold.
 */
#include "server/http/changes_page.h"

#include <cstdio>
#include <ctime>
#include <string_view>

#include "calendar/day_line.h"
#include "schedule/cp932.h"
#include "server/http/html_text.h"
#include "server/http/page_layout.h"

namespace velta::http {

namespace {

// "12月13日 14:05" in local time; "2025年12月13日 14:05" when the change is
// from another year than `today`.
std::string ChangeTime(std::int64_t seconds, const CivilDate& today) {
  // Only the year is compared with today, so a change from any other year, even one in the same
  // month and day, prints the "年" form.
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[64];
  const int year = local.tm_year + 1900;
  if (year == today.year) {
    std::snprintf(text, sizeof text, "%d月%d日 %d:%02d", local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
  } else {
    std::snprintf(text, sizeof text, "%d年%d月%d日 %d:%02d", year,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  }
  return text;
}

// The machine-readable form of the same moment, for <time datetime>.
std::string ChangeDatetime(std::int64_t seconds) {
  // The same local moment as ChangeTime, but always with the year and zero-padded fields, and
  // without seconds.
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M", &local);
  return text;
}

// The length of the longest member name `entry` starts with; 0 for none.
std::size_t MemberPrefix(const WebSnapshot& snapshot, std::string_view entry) {
  // The longest match wins, so with members 山田 and 山田太郎 the entry 山田太郎会議 bolds 山田太郎. Sizes are
  // UTF-8 bytes because the entry is compared after conversion.
  std::size_t longest = 0;
  for (const std::string& name : snapshot.members) {
    if (name.size() > longest && entry.starts_with(name)) {
      longest = name.size();
    }
  }
  return longest;
}

// One line of a change: the sign, then "M月D日" and the entry with its
// member's name in bold, as the month page shows entries; a line that is
// no month/day line as it is.
void AppendLine(std::string& out, const WebSnapshot& snapshot,
                Cp932Converter& converter, std::string_view line, bool added) {
  out += added ? "<li class=\"add\"><span class=\"sign\">＋</span> "
               : "<li class=\"del\"><span class=\"sign\">－</span> ";
  const ParsedDayLine parsed = ParseDayLine(line);
  // A line with a year, an nth-weekday rule, or a month or day outside 1..12 and 1..31 is not
  // shown as a month and day; it is converted and escaped whole.
  if (!parsed.Valid() || parsed.has_year || parsed.nth_weekday ||
      parsed.month < 1 || parsed.month > 12 || parsed.day < 1 ||
      parsed.day > 31) {
    AppendEscaped(out, converter.ToUtf8(line));
    out += "</li>";
    return;
  }
  out += "<span class=\"md\">" + std::to_string(parsed.month) + "月" +
         std::to_string(parsed.day) + "日</span> ";
  // text_offset skips the date fields, so the bolding and escaping below apply to the entry text
  // only.
  const std::string entry = converter.ToUtf8(line.substr(parsed.text_offset));
  const std::size_t name = MemberPrefix(snapshot, entry);
  if (name > 0) {
    out += "<b>";
    AppendEscaped(out, std::string_view(entry).substr(0, name));
    out += "</b>";
  }
  AppendEscaped(out, std::string_view(entry).substr(name));
  out += "</li>";
}

void AppendChange(std::string& out, const WebSnapshot& snapshot,
                  Cp932Converter& converter, const ChangeRecord& record,
                  const CivilDate& today) {
  out += "\n<li class=\"change\"><div class=\"ch\"><time datetime=\"" +
         ChangeDatetime(record.time) + "\">" + ChangeTime(record.time, today) +
         "</time><span class=\"who\">";
  // An empty member shows as a dash, and the road and address spans are left out when empty.
  AppendEscaped(out, record.member.empty() ? "—" : record.member);
  out += "</span>";
  if (!record.road.empty()) {
    out += "<span class=\"road\">";
    AppendEscaped(out, record.road);
    out += "</span>";
  }
  if (!record.address.empty()) {
    out += "<span class=\"addr\">";
    AppendEscaped(out, record.address);
    out += "</span>";
  }
  out += "</div>";
  // One cap covers both lists: with 3 removed and 40 added lines, all 3 removed and 2 added lines
  // are shown, then "ほか 38 行".
  const std::size_t total = record.removed.size() + record.added.size();
  if (total == 0) {
    out += "<p class=\"none\">行の変更はありません</p></li>";
    return;
  }
  // Removed lines first, so that a line that was edited reads from its old
  // form to its new one.
  out += "<ul class=\"lines\">";
  std::size_t shown = 0;
  for (const std::string& line : record.removed) {
    if (shown == kChangeLinesShown) break;
    AppendLine(out, snapshot, converter, line, false);
    ++shown;
  }
  for (const std::string& line : record.added) {
    if (shown == kChangeLinesShown) break;
    AppendLine(out, snapshot, converter, line, true);
    ++shown;
  }
  if (shown < total) {
    out +=
        "<li class=\"more\">ほか " + std::to_string(total - shown) + " 行</li>";
  }
  out += "</ul></li>";
}

}  // namespace

std::string ChangesPage(const WebSnapshot& snapshot, const CivilDate& today,
                        const PageUser& user) {
  std::string out;
  // 16 KiB is reserved up front to cut reallocations while the page grows.
  out.reserve(16 * 1024);
  AppendPageStart(out, "最近の変更", snapshot);
  out +=
      "<header class=\"bar\"><h1>最近の変更</h1><a href=\"/\">今月</a> "
      "<a href=\"/week\">週表</a><p class=\"updated\">" +
      UpdatedText(snapshot.published) + "</p>";
  AppendUserBar(out, user);
  out += "</header>\n";
  // A null recent pointer and an empty list give the same sentence.
  if (!snapshot.recent || snapshot.recent->empty()) {
    out += "<p class=\"none\">記録された変更はありません。</p>\n";
  } else {
    // One converter serves every line of the page, and it is made only when there is something to
    // convert.
    Cp932Converter converter;
    out += "<ol class=\"changes\">";
    for (const ChangeRecord& record : *snapshot.recent) {
      AppendChange(out, snapshot, converter, record, today);
    }
    out += "</ol>\n";
  }
  AppendPageEnd(out);
  return out;
}

}  // namespace velta::http
