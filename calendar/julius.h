// Julian day numbers and civil dates.
//
// A day number is the astronomical Julian Day Number of a civil day
// (2451545 is 2000-01-01). Conversions use the Julian calendar up to
// 1582-10-04 (2299160) and the Gregorian calendar from 1582-10-15 (2299161);
// the ten days in between do not exist. Years use astronomical numbering
// (year 0 precedes year 1).
#ifndef VELTA_CALENDAR_JULIUS_H_
#define VELTA_CALENDAR_JULIUS_H_

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace velta {

// The only error of the date arithmetic. what() is UTF-8 text for the user.
class EJuliusError : public std::runtime_error {
 public:
  explicit EJuliusError(const std::string& message)
      : std::runtime_error(message) {}
};

// Message raised for the dates 1582-10-05 to 1582-10-14 (UTF-8).
inline constexpr char kNonexistentReformDaysMessage[] =
    "1582/10/5-10/14は存在しません。";

// A civil date: astronomical year, month 1-12, day 1-31.
struct CivilDate {
  int32_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

// Day number of a civil date, Julian calendar before 1582-10-05, Gregorian
// after 1582-10-14. Days past the end of a month roll forward (2000-02-30 is
// 2000-03-01) and day 0 is the last day of the previous month.
// Throws EJuliusError for 1582-10-05..14 and when the day number would leave
// the signed 32-bit range (years beyond about -5.8 to +5.8 million).
int32_t DateToJulius(int32_t year, uint8_t month, uint8_t day);

// Civil date of a day number; defined for every 32-bit day number.
void JuliusToDate(int32_t julius, int32_t& year, uint8_t& month, uint8_t& day);
CivilDate JuliusToDate(int32_t julius);

// The two halves: the Julian and the Gregorian calendar alone.
// Throw EJuliusError only when the result leaves the 32-bit range.
int32_t JulianCalendarToJulius(int32_t year, uint8_t month, uint8_t day);
int32_t GregorianToJulius(int32_t year, uint8_t month, uint8_t day);
void JuliusToJulianCalendar(int32_t julius, int32_t& year, uint8_t& month,
                            uint8_t& day);
void JuliusToGregorian(int32_t julius, int32_t& year, uint8_t& month,
                       uint8_t& day);

// Weekday 1 (Sunday) to 7 (Saturday), for every day number.
int JuliusWeekday(int32_t julius);

// Julian rule before 1582; from 1582 on the Gregorian rule with years
// divisible by 4000 common again. 1582 itself is common.
bool IsLeapYear(int32_t year);

// Days of `month` in `year`; 0 for a month outside 1..12.
uint8_t DaysInMonth(int32_t year, uint8_t month);

// True when the date converts to a day number and back unchanged.
// Throws EJuliusError like DateToJulius.
bool IsValidDate(int32_t year, uint8_t month, uint8_t day);

// Day number of the local civil date of `time` (time of day ignored).
int32_t DateTimeToJulius(std::chrono::system_clock::time_point time);

}  // namespace velta

#endif  // VELTA_CALENDAR_JULIUS_H_
