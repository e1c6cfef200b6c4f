// Japan's national holidays under the Act on National Holidays as amended.
#ifndef VELTA_CALENDAR_HOLIDAY_LAW_H_
#define VELTA_CALENDAR_HOLIDAY_LAW_H_

#include <cstdint>
#include <string_view>

#include "calendar/equinox.h"

namespace velta {

// Which rules decide a calendar's holidays.
enum THolidayLaw : uint8_t {
  // The calendar's holiday list with the automatic equinox and Monday
  // substitute rules.
  hlClassic,
  // The current law: every holiday and rest day from 1948-07-20 on.
  hlCurrent,
};

// What the current law makes of a day.
enum class NationalDayKind : uint8_t {
  kNone,
  kHoliday,     // a national holiday (国民の祝日)
  kRestDay,     // a day between two national holidays (国民の休日)
  kSubstitute,  // a substitute holiday (振替休日)
};

struct NationalDay {
  NationalDayKind kind = NationalDayKind::kNone;
  std::string_view text;  // CP932; empty for kNone
};

// The national holiday (国民の祝日) on a civil date, as its CP932 name, or
// an empty view. The date must be a real date.
std::string_view NationalHolidayName(int32_t year, uint8_t month, uint8_t day);
std::string_view NationalHolidayName(int32_t year, uint8_t month, uint8_t day,
                                     EquinoxCache& equinoxes);

// The status of a day number under the current law, substitute holidays
// and rest days included.
NationalDay JapaneseNationalDay(int32_t julius);
NationalDay JapaneseNationalDay(int32_t julius, EquinoxCache& equinoxes);

}  // namespace velta

#endif  // VELTA_CALENDAR_HOLIDAY_LAW_H_
