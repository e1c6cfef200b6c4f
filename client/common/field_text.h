#ifndef VELTA_CLIENT_COMMON_FIELD_TEXT_H_
#define VELTA_CLIENT_COMMON_FIELD_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

#include "schedule/line_list.h"

namespace velta {

// Shown (information icon) when a member name or an entry text holds a
// half-width ",", which would split its schedule line into other fields.
inline constexpr char kCommaRefusedMessage[] =
    "名前や予定に「,」は使えません。";

// Whether typed UTF-8 text holds the half-width ",". The full-width "，" is
// an ordinary character of a name or entry.
bool HoldsComma(std::string_view utf8);

// UTF-8 text typed by the user as the CP932 bytes of a file line. Throws
// EncodingError naming the first character CP932 cannot hold.
std::string ToFileText(std::string_view utf8);

// CP932 bytes of a file line as UTF-8 for display; bytes that are no CP932
// character show as U+FFFD.
std::string ToDisplayText(std::string_view cp932);
std::vector<std::string> ToDisplayLines(const LineList& lines);

}  // namespace velta

#endif  // VELTA_CLIENT_COMMON_FIELD_TEXT_H_
