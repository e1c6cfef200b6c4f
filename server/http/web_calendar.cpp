/*
 * Builds the calendar facts the web pages show for a day, and the date arithmetic the pages and
 * the entry checks share. Every function works through the serial day number from DateToJulius,
 * and JuliusToDate turns such a number back into a date. The window functions fix the twelve
 * months that a yearless month/day entry can fall in.
 */
#include "server/http/web_calendar.h"

#include "calendar/holiday_law.h"
#include "calendar/old_calendar.h"
#include "schedule/cp932.h"

namespace velta::http {

DayFacts DescribeDay(const CivilDate& date, EquinoxCache& equinoxes) {
  // Both lookups below are keyed on the day number, not on year, month and day.
  const int32_t julius = DateToJulius(date.year, date.month, date.day);
  DayFacts facts;
  facts.weekday = JuliusWeekday(julius);
  const NationalDay national = JapaneseNationalDay(julius, equinoxes);
  if (national.kind != NationalDayKind::kNone) {
    // The holiday name comes in CP932 and is stored as UTF-8.
    facts.holiday = DecodeCp932(national.text);
  }
  const uint8_t rokuyo = ExtendedRokuyo(julius);
  // A rokuyo value of 0 means unknown, and it leaves the name empty.
  if (rokuyo != 0) facts.rokuyo = RokuyoNames[rokuyo];
  return facts;
}

CivilDate LocalDate(std::time_t now) {
  std::tm local{};
  ::localtime_r(&now, &local);
  return {local.tm_year + 1900, static_cast<uint8_t>(local.tm_mon + 1),
          static_cast<uint8_t>(local.tm_mday)};
}

CivilDate WindowStart(const CivilDate& today) {
  // January has no month before it in its own year: 2026-01-15 gives 2025-12-01.
  if (today.month == 1) return {today.year - 1, 12, 1};
  return {today.year, static_cast<uint8_t>(today.month - 1), 1};
}

CivilDate WindowEnd(const CivilDate& today) {
  const CivilDate start = WindowStart(today);
  // The end is exclusive: a start of 2025-12-01 gives 2026-12-01.
  return {start.year + 1, start.month, 1};
}

std::optional<CivilDate> EntryDate(int month, int day, const CivilDate& today) {
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  const CivilDate start = WindowStart(today);
  // Months from the start month onward fall in the start's year and earlier months in the next:
  // with start 2026-11-01, 3/10 gives 2027-03-10.
  const int32_t year = month >= start.month ? start.year : start.year + 1;
  // The leap-year test uses the year chosen above, so 2/29 is refused unless that year has one.
  if (day > DaysInMonth(year, static_cast<uint8_t>(month))) return std::nullopt;
  return CivilDate{year, static_cast<uint8_t>(month),
                   static_cast<uint8_t>(day)};
}

CivilDate AddDays(const CivilDate& date, int days) {
  // Adding to the day number carries across month and year ends.
  return JuliusToDate(DateToJulius(date.year, date.month, date.day) + days);
}

CivilDate WeekStart(const CivilDate& date) {
  const int32_t julius = DateToJulius(date.year, date.month, date.day);
  // Weekday 1 is Sunday, so a Saturday (7) steps back 6 days.
  return JuliusToDate(julius - (JuliusWeekday(julius) - 1));
}

const char* WeekdayName(int weekday) {
  static constexpr const char* kNames[] = {"日", "月", "火", "水",
                                           "木", "金", "土"};
  return kNames[(weekday - 1) % 7];
}

}  // namespace velta::http
