/*
 * Computes the day numbers of the vernal and autumnal equinoxes of a year with one formula fed by
 * two constant sets, and answers whether a date is one of them. EquinoxDay gives nothing when the
 * result leaves the int32_t range. The Checked functions turn that into EJuliusError, while the
 * Try and Is functions and EquinoxCache treat it as no equinox. EquinoxCache keeps the month and
 * day of both equinoxes for the last year asked.
 */
#include "calendar/equinox.h"

#include <cmath>
#include <limits>
#include <string>

#include "calendar/julius.h"

namespace velta {
namespace {

// Phase offsets (degrees) of the six periodic terms, and the constants that
// differ between the two equinoxes.
struct EquinoxTerms {
  long double s1, s3, s4, s5, s6;
  long double k;
  long double base;
  long double rate;
};

constexpr EquinoxTerms kVernal = {
    321.0L,       202.0L,    84.0L, 132.0L, 239.0L, -0.00004871850323926L,
    2451624.683L, 365.24229L};
constexpr EquinoxTerms kAutumnal = {
    485.0L,       268.2L,    309.2L, 244.6L, 248.6L, 0.00004871850323926L,
    2451811.096L, 365.24206L};

long double SinDegrees(long double degrees) {
  return sinl(degrees / 180.0L * 3.141592653589793L);
}

// Everything in extended precision except R and Q, which are rounded to
// double as the almanac formula prescribes.
std::optional<int32_t> EquinoxDay(const EquinoxTerms& c, int32_t year) {
  // t is years from 2000, so the linear term c.rate * t grows with the distance from that year,
  // and extreme years go out of range.
  const long double t = static_cast<long double>(year) - 2000.0L;
  const long double s1 = SinDegrees(c.s1 - 30.37L * t);
  const long double s2 = SinDegrees(249.0L + 0.19L * t);
  const long double s3 = SinDegrees(c.s3 - 132.57L * t);
  const long double s4 = SinDegrees(c.s4 - 90.37L * t);
  const long double s5 = SinDegrees(c.s5 - 134.81L * t);
  const long double s6 = SinDegrees(c.s6 - 19.34L * t);
  const double r = static_cast<double>(0.002L * (s1 + s2 + s3 + s4) + c.k * t +
                                       0.001L * s5 + 0.005L * s6);
  const double q = static_cast<double>(0.0000001L * t * t - r);
  // truncl cuts toward zero before the range test. The test is negated so that a NaN also fails
  // and gives nothing.
  const long double day = truncl(c.base + c.rate * t + q);
  if (!(day >= std::numeric_limits<int32_t>::min() &&
        day <= std::numeric_limits<int32_t>::max())) {
    return std::nullopt;
  }
  return static_cast<int32_t>(day);
}

int32_t CheckedEquinoxDay(const EquinoxTerms& c, int32_t year) {
  const auto day = EquinoxDay(c, year);
  if (!day) {
    throw EJuliusError(std::to_string(year) +
                       "年の春分・秋分は扱える範囲外です。");
  }
  return *day;
}

// An out-of-range year is simply no equinox here. Only the month and day of the computed date are
// compared.
bool IsEquinoxDay(const EquinoxTerms& c, int32_t year, uint8_t month,
                  uint8_t day) {
  const auto julius = EquinoxDay(c, year);
  if (!julius) return false;
  const CivilDate date = JuliusToDate(*julius);
  return date.month == month && date.day == day;
}

}  // namespace

int32_t VernalEquinoxDay(int32_t year) {
  return CheckedEquinoxDay(kVernal, year);
}
int32_t AutumnalEquinoxDay(int32_t year) {
  return CheckedEquinoxDay(kAutumnal, year);
}
std::optional<int32_t> TryVernalEquinoxDay(int32_t year) {
  return EquinoxDay(kVernal, year);
}
std::optional<int32_t> TryAutumnalEquinoxDay(int32_t year) {
  return EquinoxDay(kAutumnal, year);
}
bool IsVernalEquinoxDay(int32_t year, uint8_t month, uint8_t day) {
  return IsEquinoxDay(kVernal, year, month, day);
}
bool IsAutumnalEquinoxDay(int32_t year, uint8_t month, uint8_t day) {
  return IsEquinoxDay(kAutumnal, year, month, day);
}

// Recomputes only when the year changes, so queries within one year reuse both dates. A year
// without a result stores month 0, which the month != 0 tests never match, even for a query with
// month 0.
void EquinoxCache::Load(int32_t year) {
  if (loaded_ && year_ == year) return;
  const auto date_of = [](std::optional<int32_t> julius) {
    if (!julius) return Date{};
    const CivilDate date = JuliusToDate(*julius);
    return Date{date.month, date.day};
  };
  vernal_ = date_of(EquinoxDay(kVernal, year));
  autumnal_ = date_of(EquinoxDay(kAutumnal, year));
  year_ = year;
  loaded_ = true;
}

bool EquinoxCache::IsVernal(int32_t year, uint8_t month, uint8_t day) {
  Load(year);
  return vernal_.month != 0 && vernal_.month == month && vernal_.day == day;
}

bool EquinoxCache::IsAutumnal(int32_t year, uint8_t month, uint8_t day) {
  Load(year);
  return autumnal_.month != 0 && autumnal_.month == month &&
         autumnal_.day == day;
}

}  // namespace velta
