#ifndef VELTA_SERVER_HTTP_PAGE_LAYOUT_H_
#define VELTA_SERVER_HTTP_PAGE_LAYOUT_H_

#include <ctime>
#include <string>
#include <string_view>

#include "server/http/web_calendar.h"
#include "server/http/web_snapshot.h"

namespace velta::http {

// Opens a page: doctype, head with the style sheet, body, and the element
// that the live script replaces, which carries the snapshot's id.
void AppendPageStart(std::string& out, std::string_view title,
                     const WebSnapshot& snapshot);
// Closes the page opened by AppendPageStart, with the live-update script.
void AppendPageEnd(std::string& out);

// The link to the page of recent changes that the page headers carry.
void AppendChangesLink(std::string& out);

// The class names of a day: "sun", "sat", "hol" as they apply.
std::string DayClasses(const DayFacts& facts);

// "最終更新 2026/12/12 9:05:07" in local time.
std::string UpdatedText(std::time_t when);

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_PAGE_LAYOUT_H_
