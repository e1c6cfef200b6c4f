#ifndef VELTA_SERVER_HTTP_WEB_ENTRY_RULES_H_
#define VELTA_SERVER_HTTP_WEB_ENTRY_RULES_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "calendar/julius.h"
#include "server/http/web_snapshot.h"

namespace velta::http {

// The words the desktop's entry window offers as buttons.
inline constexpr std::array<const char*, 6> kEntryPresets = {
    "午前半休", "午後半休", "年休", "午前出張", "午後出張", "出張"};
// The longest entry text the pages take, in characters.
inline constexpr std::size_t kMaxEntryCharacters = 100;

// What a member typed into the add or change form (UTF-8).
struct EntryInput {
  std::string date;  // YYYY-MM-DD
  std::string member;
  std::string text;
};

// The schedule line (CP932) for an input, or the Japanese reason it is
// refused: an empty text, a comma or a line end in it, a text too long or
// not in Shift-JIS, a date that does not exist or lies outside the pages'
// window (the twelve months from the first of last month), a member who is
// not in user.dat.
struct CheckedEntry {
  std::string line;
  std::string error;
};
CheckedEntry CheckEntry(const EntryInput& input, const WebSnapshot& snapshot,
                        const CivilDate& today);

// "YYYY-MM-DD" as a date that exists; nothing otherwise (IsoDate of
// page_layout.h writes it).
std::optional<CivilDate> ParseIsoDate(std::string_view text);

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_WEB_ENTRY_RULES_H_
