// Joining texts into one comma text, Shift-JIS aware.
#ifndef VELTA_CALENDAR_COMMA_TEXT_H_
#define VELTA_CALENDAR_COMMA_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace velta {

// True for the first byte of a Shift-JIS double-byte character.
constexpr bool IsShiftJisLeadByte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Joins CP932 texts with "," (nothing after the last). A text holding a
// byte 0x00-0x20, a double quote or a comma is enclosed in double quotes with
// its double quotes doubled; a double-byte character is stepped over whole,
// so its second byte never counts. Exactly one empty text gives "\"\"".
std::string JoinCommaText(const std::vector<std::string_view>& texts);

}  // namespace velta

#endif  // VELTA_CALENDAR_COMMA_TEXT_H_
