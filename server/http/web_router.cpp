/*
 * Maps each GET or HEAD request onto one reply: a static asset, the live event stream marker, one
 * of the month, week, day and change pages, or the entries or holidays calendar feed. Route checks
 * the method first, then the sign-in gate for private lists, then picks a route by path segments,
 * turning any bad date or unknown member into 404. For pages and feeds it derives an ETag from the
 * snapshot id, today, the request and the user before any body is built, so a matching
 * If-None-Match costs only a hash. The helpers build the error, 401 and sign-in redirect replies.
 */
#include "server/http/web_router.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "server/http/changes_page.h"
#include "server/http/day_page.h"
#include "server/http/html_text.h"
#include "server/http/ical_feed.h"
#include "server/http/month_page.h"
#include "server/http/web_assets.h"
#include "server/http/web_calendar.h"
#include "server/http/week_page.h"

namespace velta::http {

namespace {

constexpr char kHtml[] = "text/html; charset=utf-8";
constexpr char kCalendar[] = "text/calendar; charset=utf-8";
// The years the pages and feeds are made for.
constexpr int kFirstYear = 1900;
// Date rejects any year outside 1900..2199, so such a month, week or day path answers 404.
constexpr int kLastYear = 2199;

// Splits a path into the texts between slashes, skipping its first character, which Route expects
// to be '/'. An empty text stands for a trailing or doubled slash: "/" gives one empty segment
// (the month page), "/month/2026/11" gives month, 2026 and 11, and "/week/" gives week plus an
// empty segment, which no route takes.
std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 1;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end =
        slash == std::string_view::npos ? path.size() : slash;
    parts.push_back(path.substr(start, end - start));
    // Passing the last slash moves start beyond size() and ends the loop; a slash at the very end
    // leaves start == size(), so one more empty segment is pushed.
    start = end + 1;
  }
  return parts;
}

// A number of 1 to 4 plain digits.
std::optional<int> Number(std::string_view text) {
  // At most four digits keeps value within 9999, so the sum cannot overflow; leading zeros pass
  // ("0012" reads as 12), while signs, spaces and an empty text are refused.
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<CivilDate> Date(std::string_view y, std::string_view m,
                              std::string_view d) {
  const auto year = Number(y), month = Number(m), day = Number(d);
  // All three must parse and the day must exist in that month, so 2025/2/29 or 2026/13/1 give
  // nothing; the month is checked against 1..12 before it is narrowed for DaysInMonth.
  if (!year || !month || !day || *year < kFirstYear || *year > kLastYear ||
      *month < 1 || *month > 12 || *day < 1 ||
      *day > DaysInMonth(*year, static_cast<uint8_t>(*month))) {
    return std::nullopt;
  }
  return CivilDate{*year, static_cast<uint8_t>(*month),
                   static_cast<uint8_t>(*day)};
}

// A small HTML page with the status as title and heading and a link back to the current month; the
// message is escaped, though each caller here passes fixed text.
WebResponse Error(int status, std::string_view message) {
  WebResponse response;
  response.status = status;
  response.content_type = kHtml;
  response.body =
      "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset="
      "\"utf-8\"><title>" +
      std::to_string(status) + "</title></head><body><h1>" +
      std::to_string(status) + " " + Escaped(message) +
      "</h1><p><a href=\"/\">今月の予定表へ</a></p></body></html>\n";
  return response;
}

WebResponse NotFound() { return Error(404, "ページが見つかりません"); }

// An absent key reads as an empty text, so a caller that must tell absent from empty checks
// query.contains first, as the day route does.
std::string Query(const WebRequest& request, const std::string& key) {
  auto it = request.query.find(key);
  return it == request.query.end() ? std::string() : it->second;
}

// One FNV-1a round per byte, continuing from `hash`, so several texts chain into one value; the
// multiplier is the 64-bit FNV prime and wraps modulo 2^64.
uint64_t Fnv1a(std::string_view bytes, uint64_t hash) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211u;
  }
  return hash;
}

// A date of the form 2026-11-03.
std::optional<CivilDate> IsoDate(std::string_view text) {
  // Takes the first two dashes; everything after the second, further dashes included, becomes the
  // day and then fails Number, so "2026-11-03-x" and "2026-11" give nothing, as does any date Date
  // rejects.
  const std::size_t first = text.find('-');
  const std::size_t second =
      first == std::string_view::npos ? first : text.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return Date(text.substr(0, first), text.substr(first + 1, second - first - 1),
              text.substr(second + 1));
}

// The ETag of what a request gets: it depends only on the list, the date,
// the request's own path and arguments, and who asks (the pages show the
// member and the links to change).
std::string Tag(const WebRequest& request, const WebSnapshot& snapshot,
                const CivilDate& today) {
  // The 64-bit FNV offset basis. Query pairs come from a std::map in key order, so the tag is the
  // same however the arguments were ordered in the URL.
  uint64_t hash = 1469598103934665603u;
  hash = Fnv1a(request.path, hash);
  for (const auto& [key, value] : request.query) {
    hash = Fnv1a("\n" + key + "=" + value, hash);
  }
  const PageUser& user = request.user;
  // Every user field a page can print is hashed, so another member, another CSRF token or another
  // feed address gives another tag and no stored copy of one session's page is confirmed for
  // another.
  hash =
      Fnv1a(std::string("\n") + (user.writable ? "w" : "r") +
                (user.signed_in ? "s" : "-") + user.member + "\n" + user.csrf +
                "\n" + (user.shows_feed ? "f" : "-") + user.feed_address,
            hash);
  char tag[96];
  // The quoted tag holds the snapshot id, today as eight digits (2026-11-03 becomes 20261103) and
  // the hash as sixteen hex digits, so a new publish or a new day changes it even for the same
  // request.
  std::snprintf(tag, sizeof tag, "\"%s-%04d%02d%02d-%016llx\"",
                snapshot.id.c_str(), static_cast<int>(today.year), today.month,
                today.day, static_cast<unsigned long long>(hash));
  return tag;
}

WebResponse Unauthorized(std::string_view message) {
  WebResponse response;
  response.status = 401;
  response.content_type = "text/plain; charset=utf-8";
  // Plain text with a trailing newline and no link; used for the event stream and the feeds
  // instead of the sign-in redirect that pages get.
  response.body = std::string(message) + "\n";
  return response;
}

// To the sign-in page, which comes back to `request`'s page afterwards.
WebResponse SignInFirst(const WebRequest& request) {
  // The path arrives decoded, so each segment is encoded again, then the whole target is encoded
  // once more as the next argument; query pairs follow in key order, not the order the browser
  // sent.
  std::string target;
  for (std::string_view part : Segments(request.path)) {
    target += "/" + QueryEncoded(part);
  }
  char separator = '?';
  for (const auto& [key, value] : request.query) {
    target += separator + QueryEncoded(key) + "=" + QueryEncoded(value);
    separator = '&';
  }
  WebResponse response;
  // A 303 makes the browser fetch /login with GET; no body is set.
  response.status = 303;
  response.location = "/login?next=" + QueryEncoded(target);
  return response;
}

// The member's own feed address under the month page's header, or how to
// get one.
void AppendFeedNote(std::string& page, const PageUser& user) {
  std::string note =
      "<p class=\"feed\" style=\"margin:6px 12px;overflow-wrap:anywhere\">";
  if (!user.feed_address.empty()) {
    note += "カレンダーアプリ用のあなたの購読アドレス: <code>";
    AppendEscaped(note, user.feed_address);
    note +=
        "</code>（知っている人はだれでも予定表を読めます。漏れたときは管理者が"
        "取り消せます）";
  } else {
    note +=
        "カレンダーアプリ用の購読アドレスはまだありません。管理者が "
        "<code>veltactl feed-key ";
    AppendEscaped(note, user.member);
    note += "</code> で発行できます。";
  }
  note += "</p>\n";
  const std::string_view header_end = "</header>\n";
  // The note goes right after the first "</header>\n"; a page without one gets it at its end.
  const std::size_t at = page.find(header_end);
  page.insert(at == std::string::npos ? page.size() : at + header_end.size(),
              note);
}

}  // namespace

WebResponse Route(const WebRequest& request, const WebSnapshot& snapshot,
                  const CivilDate& today) {
  // Checked before anything else, so even an asset or an unknown path answers 405 to another
  // method.
  if (request.method != "GET" && request.method != "HEAD") {
    return Error(405, "読み取り専用です (GET と HEAD のみ)");
  }
  // For an empty path Segments gives no segments, and the check below still answers 404.
  const std::vector<std::string_view> parts = Segments(request.path);
  if (request.path.empty() || request.path[0] != '/') return NotFound();

  // Assets are served to anybody; for every other path a visitor without a session is turned away
  // before any route is chosen.
  if (request.private_pages && !request.user.signed_in &&
      !FindWebAsset(request.path)) {
    if (parts.size() == 1 && parts[0] == "events") {
      return Unauthorized("ログインしてください。");
    }
    const bool feed = parts.size() == 1 &&
                      (parts[0] == "velta.ics" || parts[0] == "holidays.ics");
    // Only the two feeds may be read without a session, and only with a valid feed key; every
    // other path goes to sign-in.
    if (!feed) return SignInFirst(request);
    if (!request.feed_key_valid) {
      return Unauthorized(
          "この予定表はメンバーだけが読めます。購読には veltactl feed-key "
          "で発行したメンバーの購読アドレスを使ってください（取り消された"
          "アドレスは使えません）。");
    }
  }

  // No body and status 200; events=true tells the caller to answer the stream itself.
  if (parts.size() == 1 && parts[0] == "events") {
    WebResponse response;
    response.events = true;
    return response;
  }

  if (const auto asset = FindWebAsset(request.path)) {
    WebResponse response;
    response.etag = asset->etag;
    // A substring test, so an If-None-Match listing several tags, or the tag with W/ before it,
    // still matches.
    if (request.if_none_match.find(response.etag) != std::string::npos) {
      response.status = 304;
      return response;
    }
    response.content_type = asset->content_type;
    response.body = asset->body;
    return response;
  }

  // The member is parsed for every route, but only the month page and the entries feed receive it;
  // an unknown name is 404 on the other pages too.
  const std::string member_name = Query(request, "member");
  int member = kAllMembers;
  if (!member_name.empty()) {
    member = snapshot.MemberIndex(member_name);
    if (member < 0) return Error(404, "メンバーが見つかりません");
  }

  enum class Page { kMonth, kWeek, kDay, kChanges, kEntries, kHolidays } page;
  // Routes without a date in the path or query show the one holding today.
  CivilDate day = today;
  if (parts.size() == 1 && parts[0].empty()) {
    page = Page::kMonth;
  } else if (parts.size() == 3 && parts[0] == "month") {
    // A month path is validated as its first day, so /month/2026/2 passes while /month/2026/13 or
    // a year past 2199 is 404.
    const auto date = Date(parts[1], parts[2], "1");
    if (!date) return NotFound();
    day = *date;
    page = Page::kMonth;
  } else if (parts.size() == 1 && parts[0] == "week") {
    page = Page::kWeek;
  } else if (parts.size() == 4 && parts[0] == "week") {
    const auto date = Date(parts[1], parts[2], parts[3]);
    if (!date) return NotFound();
    day = *date;
    page = Page::kWeek;
  } else if (parts.size() == 1 && parts[0] == "day") {
    // contains tells an absent date (today) from an empty or malformed one (404).
    if (request.query.contains("date")) {
      const auto date = IsoDate(Query(request, "date"));
      if (!date) return NotFound();
      day = *date;
    }
    page = Page::kDay;
  } else if (parts.size() == 1 && parts[0] == "changes") {
    page = Page::kChanges;
  } else if (parts.size() == 1 && parts[0] == "velta.ics") {
    page = Page::kEntries;
  } else if (parts.size() == 1 && parts[0] == "holidays.ics") {
    page = Page::kHolidays;
  } else {
    return NotFound();
  }

  WebResponse response;
  // The tag is made only once the route is known to exist, and before the body, so a 304 skips
  // building the page.
  response.etag = Tag(request, snapshot, today);
  if (!request.if_none_match.empty() &&
      (request.if_none_match == response.etag ||
       request.if_none_match.find(response.etag) != std::string::npos)) {
    response.status = 304;
    return response;
  }
  switch (page) {
    case Page::kMonth:
      response.content_type = kHtml;
      response.body =
          MonthPage(snapshot, day.year, day.month, today, member, request.user);
      // The note is added after the page is built; shows_feed and feed_address are hashed into the
      // tag, so the tag still covers it.
      if (request.user.shows_feed) AppendFeedNote(response.body, request.user);
      break;
    case Page::kWeek:
      response.content_type = kHtml;
      response.body = WeekPage(snapshot, day, today, request.user);
      break;
    case Page::kDay:
      response.content_type = kHtml;
      response.body = DayPage(snapshot, day, today, request.user);
      break;
    case Page::kChanges:
      response.content_type = kHtml;
      response.body = ChangesPage(snapshot, today, request.user);
      break;
    case Page::kEntries:
      response.content_type = kCalendar;
      response.body =
          EntriesCalendar(snapshot, today, member == kAllMembers ? -1 : member);
      break;
    case Page::kHolidays: {
      const std::string rokuyo = Query(request, "rokuyo");
      response.content_type = kCalendar;
      // The flag is true when rokuyo is present and not "0": ?rokuyo=1 or ?rokuyo=yes turn it on,
      // ?rokuyo= or ?rokuyo=0 leave it off.
      response.body = HolidaysCalendar(today, !rokuyo.empty() && rokuyo != "0");
      break;
    }
  }
  return response;
}

}  // namespace velta::http
