#ifndef VELTA_SERVER_HTTP_PAGE_LAYOUT_H_
#define VELTA_SERVER_HTTP_PAGE_LAYOUT_H_

#include <ctime>
#include <string>
#include <string_view>

#include "calendar/julius.h"
#include "server/http/web_calendar.h"
#include "server/http/web_router.h"
#include "server/http/web_snapshot.h"

namespace velta::http {

// Opens a page: doctype, head with the style sheet, the web app manifest
// and the icons, body with the (hidden) banner the live script shows when
// the server cannot be reached, and the element that the live script
// replaces, which carries the snapshot's id.
void AppendPageStart(std::string& out, std::string_view title,
                     const WebSnapshot& snapshot);
// Closes the page opened by AppendPageStart, with the live-update script.
void AppendPageEnd(std::string& out);

// The link to the page of recent changes that the page headers carry.
void AppendChangesLink(std::string& out);

// The end of a page header for `user`: signed in, the member's name and a
// sign-out button (a form with the session's csrf token); writes taken but
// no one signed in, a "ログイン" link; nothing when the web side is read
// only.
void AppendUserBar(std::string& out, const PageUser& user);

// Whether the pages offer "＋" and the links that change an entry.
bool CanWrite(const PageUser& user);

// A "＋" link to the add form of `date`, for a user who can write and a
// date that the list can hold (the window of `today`); nothing otherwise.
// `css_class` is "add" for the small one of a calendar cell.
void AppendAddLink(std::string& out, const CivilDate& date,
                   const CivilDate& today, const PageUser& user,
                   std::string_view css_class = "add");

// One entry's text, the member's name in bold first when `with_member`;
// a link to the entry's change form for a user who can write.
void AppendEntry(std::string& out, const WebSnapshot& snapshot,
                 const WebEntry& entry, bool with_member, const PageUser& user);

// "2026-11-03".
std::string IsoDate(const CivilDate& date);
// The day list of `date`: "/day?date=2026-11-03".
std::string DayListPath(const CivilDate& date);

// The class names of a day: "sun", "sat", "hol" as they apply.
std::string DayClasses(const DayFacts& facts);

// "最終更新 2026/12/12 9:05:07" in local time.
std::string UpdatedText(std::time_t when);

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_PAGE_LAYOUT_H_
