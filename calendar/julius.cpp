#include "calendar/julius.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace velta {
namespace {

constexpr int64_t kMinJulius = std::numeric_limits<int32_t>::min();
constexpr int64_t kMaxJulius = std::numeric_limits<int32_t>::max();

// The month and year shift shared by both calendars: January and February
// count as months 13 and 14 of the previous year.
struct ShiftedDate {
  int64_t year;   // Y'
  int64_t month;  // M', [3, 267]
};

ShiftedDate Shift(int32_t year, uint8_t month) {
  if (month < 3) return {int64_t{year} - 1, int64_t{month} + 12};
  return {year, month};
}

// Trunc(365.25 x Y'), or Trunc(365.25 x Y' - 0.75) when the given year is
// 0 or negative, which is the floor of 365.25 x Y' there. Both products are
// exact in double for every 32-bit year.
int64_t YearDays(int32_t year, int64_t shifted_year) {
  const double days = 365.25 * static_cast<double>(shifted_year);
  if (year > 0) return static_cast<int64_t>(std::trunc(days));
  return static_cast<int64_t>(std::trunc(days - 0.75));
}

int64_t MonthDays(int64_t shifted_month) {
  return static_cast<int64_t>(
      std::trunc(30.6001 * static_cast<double>(shifted_month + 1)));
}

int32_t CheckedJulius(int64_t julius, int32_t year, uint8_t month,
                      uint8_t day) {
  if (julius < kMinJulius || julius > kMaxJulius) {
    throw EJuliusError(std::to_string(year) + "/" + std::to_string(month) +
                       "/" + std::to_string(day) +
                       "は扱える範囲外の日付です。");
  }
  return static_cast<int32_t>(julius);
}

// The common tail of both conversions from a day number. `b` is the shifted
// day count of the calendar. Floor replaces Trunc where an operand can be
// negative (day numbers below -1401); elsewhere both are the same.
CivilDate DateFromShiftedDays(int64_t b) {
  const double bd = static_cast<double>(b);
  const auto g = static_cast<int64_t>(std::floor((bd - 122.1) / 365.25));
  const auto d =
      static_cast<int64_t>(std::floor(365.25 * static_cast<double>(g)));
  // b - d is in [122, 488], so e is in [4, 15].
  const auto e =
      static_cast<int64_t>(std::trunc(static_cast<double>(b - d) / 30.6001));
  const int64_t day =
      b - d -
      static_cast<int64_t>(std::trunc(30.6001 * static_cast<double>(e)));
  const int64_t month = e >= 14 ? e - 13 : e - 1;
  const int64_t year = month > 2 ? g - 4716 : g - 4715;
  return {static_cast<int32_t>(year), static_cast<uint8_t>(month),
          static_cast<uint8_t>(day)};
}

CivilDate JulianFromJulius(int32_t julius) {
  return DateFromShiftedDays(int64_t{julius} + 1524);
}

// alpha counts the Gregorian centuries since 400-03-01 (day 1867216) whose
// leap day the Julian calendar has and the Gregorian lacks. Before that day
// it is negative and floored, so proleptic dates stay right.
CivilDate GregorianFromJulius(int32_t julius) {
  const auto alpha = static_cast<int64_t>(
      std::floor((static_cast<double>(julius) - 1867216.25) / 36524.25));
  const int64_t alpha4 = alpha >= 0 ? alpha / 4 : -((-alpha + 3) / 4);
  return DateFromShiftedDays(int64_t{julius} + alpha - alpha4 + 1525);
}

void Unpack(const CivilDate& date, int32_t& year, uint8_t& month,
            uint8_t& day) {
  year = date.year;
  month = date.month;
  day = date.day;
}

}  // namespace

int32_t JulianCalendarToJulius(int32_t year, uint8_t month, uint8_t day) {
  const ShiftedDate s = Shift(year, month);
  return CheckedJulius(
      YearDays(year, s.year) + MonthDays(s.month) + day + 1720995, year, month,
      day);
}

int32_t GregorianToJulius(int32_t year, uint8_t month, uint8_t day) {
  const ShiftedDate s = Shift(year, month);
  const int64_t k = s.year / 100;
  return CheckedJulius(
      YearDays(year, s.year) + MonthDays(s.month) + day + 1720997 - k + k / 4,
      year, month, day);
}

int32_t DateToJulius(int32_t year, uint8_t month, uint8_t day) {
  if (year < 1582) return JulianCalendarToJulius(year, month, day);
  if (year > 1582) return GregorianToJulius(year, month, day);
  if (month < 10) return JulianCalendarToJulius(year, month, day);
  if (month > 10) return GregorianToJulius(year, month, day);
  if (day < 5) return JulianCalendarToJulius(year, month, day);
  if (day > 14) return GregorianToJulius(year, month, day);
  throw EJuliusError(kNonexistentReformDaysMessage);
}

void JuliusToJulianCalendar(int32_t julius, int32_t& year, uint8_t& month,
                            uint8_t& day) {
  Unpack(JulianFromJulius(julius), year, month, day);
}

void JuliusToGregorian(int32_t julius, int32_t& year, uint8_t& month,
                       uint8_t& day) {
  Unpack(GregorianFromJulius(julius), year, month, day);
}

CivilDate JuliusToDate(int32_t julius) {
  return julius < 2299161 ? JulianFromJulius(julius)
                          : GregorianFromJulius(julius);
}

void JuliusToDate(int32_t julius, int32_t& year, uint8_t& month, uint8_t& day) {
  Unpack(JuliusToDate(julius), year, month, day);
}

int JuliusWeekday(int32_t julius) {
  // Floored remainder: the same as the truncated one for julius >= -1, and
  // still 1..7 below.
  const int64_t r = (int64_t{julius} + 1) % 7;
  return static_cast<int>(r < 0 ? r + 7 : r) + 1;
}

bool IsLeapYear(int32_t year) {
  if (year < 1582) return (int64_t{year} + 4712) % 4 == 0;
  if (year % 4 != 0) return false;
  if (year % 100 != 0) return true;
  if (year % 400 != 0) return false;
  return year % 4000 != 0;
}

uint8_t DaysInMonth(int32_t year, uint8_t month) {
  static constexpr uint8_t kDays[12] = {31, 28, 31, 30, 31, 30,
                                        31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

bool IsValidDate(int32_t year, uint8_t month, uint8_t day) {
  const CivilDate back = JuliusToDate(DateToJulius(year, month, day));
  return back == CivilDate{year, month, day};
}

int32_t DateTimeToJulius(std::chrono::system_clock::time_point time) {
  const std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&t, &local);
  return DateToJulius(local.tm_year + 1900,
                      static_cast<uint8_t>(local.tm_mon + 1),
                      static_cast<uint8_t>(local.tm_mday));
}

}  // namespace velta
