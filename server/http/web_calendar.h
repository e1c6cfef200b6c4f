#ifndef VELTA_SERVER_HTTP_WEB_CALENDAR_H_
#define VELTA_SERVER_HTTP_WEB_CALENDAR_H_

#include <ctime>
#include <optional>
#include <string>

#include "calendar/equinox.h"
#include "calendar/julius.h"

namespace velta::http {

// What the pages show of a day besides its entries.
struct DayFacts {
  int weekday = 1;      // 1 Sunday .. 7 Saturday
  std::string holiday;  // UTF-8 name under the current law; empty for none
  std::string rokuyo;   // UTF-8; empty where the old calendar is not known
};

DayFacts DescribeDay(const CivilDate& date, EquinoxCache& equinoxes);

// The local calendar date at `now`.
CivilDate LocalDate(std::time_t now);

// The list carries no year: an entry for month/day stands for its one date
// in the twelve months that start on the first day of the month before
// `today` (today 2026-12-12: 2026-11-01 up to 2027-10-31). None when that
// date does not exist (February 29 outside a leap year, April 31).
std::optional<CivilDate> EntryDate(int month, int day, const CivilDate& today);

// The first day of that window and the first day after it.
CivilDate WindowStart(const CivilDate& today);
CivilDate WindowEnd(const CivilDate& today);

// The Sunday on or before `date`.
CivilDate WeekStart(const CivilDate& date);

CivilDate AddDays(const CivilDate& date, int days);

// "2026年12月12日(土)"-style parts.
const char* WeekdayName(int weekday);

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_WEB_CALENDAR_H_
