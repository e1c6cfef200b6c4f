// Fixed day texts that the holiday rules add to a day's text. They are
// joined with texts from the lists, so they are CP932 bytes like those.
#ifndef VELTA_CALENDAR_HOLIDAY_TEXTS_H_
#define VELTA_CALENDAR_HOLIDAY_TEXTS_H_

#include <string_view>

namespace velta {

// "春分の日"
inline constexpr std::string_view kVernalEquinoxDayText =
    "\x8f\x74\x95\xaa\x82\xcc\x93\xfa";
// "秋分の日"
inline constexpr std::string_view kAutumnalEquinoxDayText =
    "\x8f\x48\x95\xaa\x82\xcc\x93\xfa";
// "振替休日"
inline constexpr std::string_view kSubstituteHolidayText =
    "\x90\x55\x91\xd6\x8b\x78\x93\xfa";

}  // namespace velta

#endif  // VELTA_CALENDAR_HOLIDAY_TEXTS_H_
