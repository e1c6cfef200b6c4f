/*
 * Decides Japan's national holidays for a date. NationalHolidayName finds the named holiday, first
 * from the table of one-day proclamations and then from per-month rules keyed on the year.
 * JapaneseNationalDay adds substitute holidays and rest days, and both of these look at
 * neighbouring days through NationalHolidayName. Equinox days come from an EquinoxCache that
 * callers may pass in. The overloads without one build a fresh cache per call, so repeated queries
 * in one year recompute the formulas unless a cache is shared.
 */
#include "calendar/holiday_law.h"

#include <limits>

#include "calendar/equinox.h"
#include "calendar/holiday_texts.h"
#include "calendar/julius.h"

namespace velta {
namespace {

// Day numbers where the law or its amendments took effect.
constexpr int32_t kLawStart = 2432753;         // 1948-07-20
constexpr int32_t kSubstituteStart = 2441785;  // 1973-04-12
constexpr int32_t kRestDayStart = 2446427;     // 1985-12-27
constexpr int32_t kYear2007 = 2454102;         // 2007-01-01

constexpr int kSunday = 1;
constexpr int kMonday = 2;

// Day of the nth Monday in a month whose first day has weekday `first`.
int NthMonday(int nth, int first) {
  // (kMonday - first + 7) % 7 is the offset from the 1st to the first Monday. With first = 1
  // (Sunday) the offset is 1, so the first Monday is day 2 and the second is day 9.
  return (kMonday - first + 7) % 7 + 7 * nth - 6;
}

bool IsNthMonday(int32_t year, uint8_t month, uint8_t day, int nth) {
  const int first = JuliusWeekday(DateToJulius(year, month, 1));
  return day == NthMonday(nth, first);
}

struct OneOff {
  int32_t year;
  uint8_t month;
  uint8_t day;
  std::string_view text;
};

// Holidays proclaimed for a single day.
constexpr OneOff kOneOffs[] = {
    {1959, 4, 10, kAkihitoWeddingText},
    {1989, 2, 24, kShowaFuneralText},
    {1990, 11, 12, kEnthronementCeremonyText},
    {1993, 6, 9, kNaruhitoWeddingText},
    {2019, 5, 1, kEnthronementDayText},
    {2019, 10, 22, kEnthronementCeremonyText},
};

std::string_view January(int32_t y, uint8_t d) {
  if (d == 1) return kNewYearText;
  // Up to 1999 the holiday falls on the 15th; from 2000 on, it is the second Monday.
  if (y <= 1999 ? d == 15 : IsNthMonday(y, 1, d, 2)) return kComingOfAgeText;
  return {};
}

std::string_view April(int32_t y, uint8_t d) {
  if (d != 29) return {};
  if (y <= 1988) return kEmperorBirthdayText;
  if (y <= 2006) return kGreeneryText;
  return kShowaText;
}

std::string_view May(int32_t y, uint8_t d) {
  if (d == 3) return kConstitutionText;
  if (d == 4 && y >= 2007) return kGreeneryText;
  if (d == 5) return kChildrenText;
  return {};
}

std::string_view July(int32_t y, uint8_t d) {
  // 2020 and 2021 are handled first because their moved dates replace the usual rules entirely.
  // Any other July day in those years is no holiday.
  if (y == 2020) {
    if (d == 23) return kMarineText;
    if (d == 24) return kSportsText;
    return {};
  }
  if (y == 2021) {
    if (d == 22) return kMarineText;
    if (d == 23) return kSportsText;
    return {};
  }
  if (y >= 1996 && y <= 2002 && d == 20) return kMarineText;
  if (y >= 2003 && IsNthMonday(y, 7, d, 3)) return kMarineText;
  return {};
}

std::string_view August(int32_t y, uint8_t d) {
  if (y == 2020) return d == 10 ? kMountainText : std::string_view();
  if (y == 2021) return d == 8 ? kMountainText : std::string_view();
  if (y >= 2016 && d == 11) return kMountainText;
  return {};
}

std::string_view September(int32_t y, uint8_t d, EquinoxCache& equinoxes) {
  // This check runs before the Respect for the Aged rules, so the equinox name would win if both
  // matched a day.
  if (equinoxes.IsAutumnal(y, 9, d)) return kAutumnalEquinoxDayText;
  if (y >= 1966 && y <= 2002 && d == 15) return kRespectForAgedText;
  if (y >= 2003 && IsNthMonday(y, 9, d, 3)) return kRespectForAgedText;
  return {};
}

std::string_view October(int32_t y, uint8_t d) {
  if (y >= 1966 && y <= 1999 && d == 10) return kHealthSportsText;
  // 2020 and 2021 fall in none of these ranges, so October has no holiday in those years.
  if (y >= 2000 && y <= 2019 && IsNthMonday(y, 10, d, 2)) {
    return kHealthSportsText;
  }
  if (y >= 2022 && IsNthMonday(y, 10, d, 2)) return kSportsText;
  return {};
}

}  // namespace

std::string_view NationalHolidayName(int32_t year, uint8_t month, uint8_t day) {
  EquinoxCache equinoxes;
  return NationalHolidayName(year, month, day, equinoxes);
}

std::string_view NationalHolidayName(int32_t year, uint8_t month, uint8_t day,
                                     EquinoxCache& equinoxes) {
  // Dates before the law have no holidays at all. This also keeps the one-offs and month rules
  // from firing earlier.
  if (DateToJulius(year, month, day) < kLawStart) return {};
  // One-day proclamations are checked before the month rules, and their text comes from the table.
  for (const OneOff& o : kOneOffs) {
    if (o.year == year && o.month == month && o.day == day) return o.text;
  }
  switch (month) {
    case 1:
      return January(year, day);
    case 2:
      if (day == 11 && year >= 1967) return kFoundationText;
      if (day == 23 && year >= 2020) return kEmperorBirthdayText;
      return {};
    case 3:
      return equinoxes.IsVernal(year, 3, day) ? kVernalEquinoxDayText
                                              : std::string_view();
    case 4:
      return April(year, day);
    case 5:
      return May(year, day);
    case 7:
      return July(year, day);
    case 8:
      return August(year, day);
    case 9:
      return September(year, day, equinoxes);
    case 10:
      return October(year, day);
    case 11:
      if (day == 3) return kCultureText;
      if (day == 23) return kLaborThanksgivingText;
      return {};
    case 12:
      if (day == 23 && year >= 1989 && year <= 2018) {
        return kEmperorBirthdayText;
      }
      return {};
    default:
      return {};
  }
}

namespace {

bool IsNationalHoliday(int32_t julius, EquinoxCache& equinoxes) {
  const CivilDate d = JuliusToDate(julius);
  // Only named holidays count here, not substitute days or rest days.
  return !NationalHolidayName(d.year, d.month, d.day, equinoxes).empty();
}

// Before 2007: the Monday after a Sunday holiday. From 2007: the first day
// that is not a holiday after a Sunday holiday, so walk back over the
// holidays before `julius` looking for that Sunday.
bool IsSubstituteHoliday(int32_t julius, EquinoxCache& equinoxes) {
  if (julius < kSubstituteStart) return false;
  if (julius < kYear2007) {
    return JuliusWeekday(julius) == kMonday &&
           IsNationalHoliday(julius - 1, equinoxes);
  }
  // The day itself is not checked, because the caller has already found it has no name. The walk
  // stops at the first day without a holiday name, and every day before the law's start is one, so
  // it ends. Example: 2008-05-06 steps back over Monday May 5 to Sunday May 4 and returns true.
  for (int32_t day = julius - 1; IsNationalHoliday(day, equinoxes); --day) {
    if (JuliusWeekday(day) == kSunday) return true;
  }
  return false;
}

}  // namespace

NationalDay JapaneseNationalDay(int32_t julius) {
  EquinoxCache equinoxes;
  return JapaneseNationalDay(julius, equinoxes);
}

NationalDay JapaneseNationalDay(int32_t julius, EquinoxCache& equinoxes) {
  // The neighbours of the extreme day numbers would overflow; no law
  // applies there anyway.
  if (julius < kLawStart || julius == std::numeric_limits<int32_t>::max()) {
    return {};
  }
  const CivilDate date = JuliusToDate(julius);
  const std::string_view name =
      NationalHolidayName(date.year, date.month, date.day, equinoxes);
  if (!name.empty()) return {NationalDayKind::kHoliday, name};
  // The substitute check runs before the rest-day check, so a day that qualifies as both is
  // reported as a substitute.
  if (IsSubstituteHoliday(julius, equinoxes)) {
    return {NationalDayKind::kSubstitute, kSubstituteHolidayText};
  }
  // A rest day needs named holidays on both sides and applies only from kRestDayStart on. Before
  // 2007 a Sunday between two holidays stays a plain Sunday.
  if (julius >= kRestDayStart && IsNationalHoliday(julius - 1, equinoxes) &&
      IsNationalHoliday(julius + 1, equinoxes) &&
      (julius >= kYear2007 || JuliusWeekday(julius) != kSunday)) {
    return {NationalDayKind::kRestDay, kNationalRestDayText};
  }
  return {};
}

}  // namespace velta
