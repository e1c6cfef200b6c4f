// The day rules of a calendar: which classes and texts a date has, from a
// holiday list, a schedule (special-day) list and the automatic rules.
#ifndef VELTA_CALENDAR_DAY_RULES_H_
#define VELTA_CALENDAR_DAY_RULES_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/day_kinds.h"
#include "calendar/day_line.h"
#include "calendar/day_line_index.h"
#include "calendar/equinox.h"
#include "calendar/holiday_law.h"
#include "calendar/indexed_day_list.h"
#include "calendar/julius.h"

namespace velta {

// Owns the two lists and the switches of one calendar and answers day
// queries. Lines are parsed and indexed once after each change, so a query
// looks only at the lines of its own month and day. A line with a malformed
// number field matches no date (queries never throw for it); the
// Malformed*Lines functions list such lines.
//
// Queries throw EJuliusError only for 1582-10-05..14 and for years whose day
// numbers leave the 32-bit range. Not thread-safe: queries fill caches.
class DayRules {
 public:
  DayRules();
  DayRules(const DayRules& other);
  DayRules& operator=(const DayRules& other);

  // Holiday lines (CP932). Setters replace the whole list.
  const LineList& HolidayList() const { return holiday_list_; }
  void SetHolidayList(LineList lines);
  void AppendHolidayLine(std::string line);

  // Schedule lines (CP932); a matching line makes a day special. The list
  // and its index are shared with other rules that show the same lines:
  // copies of the rules and SetSharedSpecialDayList share, and an append
  // copies the list only when someone else holds it too.
  const LineList& SpecialDayList() const { return special_day_->lines(); }
  const SharedDayList& SharedSpecialDayList() const { return special_day_; }
  void SetSpecialDayList(LineList lines);
  void SetSharedSpecialDayList(SharedDayList lines);
  void AppendSpecialDayLine(std::string line);

  // Equinox days are holidays. Default true.
  bool AutoEquinox() const { return auto_equinox_; }
  void SetAutoEquinox(bool on);

  // A Monday after a Sunday holiday is a substitute holiday. Default true.
  bool AutoFurikae() const { return auto_furikae_; }
  void SetAutoFurikae(bool on);

  // Which rules decide holidays. With hlCurrent the current national holiday
  // law replaces the holiday list and both automatic rules (which are kept
  // and apply again under hlClassic); schedule lines work the same under
  // both. Default hlClassic.
  THolidayLaw HolidayLaw() const { return holiday_law_; }
  void SetHolidayLaw(THolidayLaw law);

  // Called after every change of a list or a switch (not for a setter that
  // leaves a switch as it was). Not copied with the rules.
  std::function<void()> OnChange;

  // The reading of one day line; see DecodeDayLine in day_line.h.
  static DecodedDayLine DecodeDayLine(std::string_view line, int32_t year,
                                      uint8_t wanted) {
    return velta::DecodeDayLine(line, year, wanted);
  }

  TDayKinds GetDayKinds(int32_t year, uint8_t month, uint8_t day) const;

  // The texts of the day's schedule lines in list order, then of its holiday
  // lines, then the equinox and substitute-holiday names, as one comma text
  // (CP932).
  std::string GetDayText(int32_t year, uint8_t month, uint8_t day) const;

  // The font class that draws the day.
  TDayFontClass GetDayFontClass(int32_t year, uint8_t month,
                                uint8_t day) const {
    return DayFontClass(GetDayKinds(year, month, day));
  }

  // Rokuyo index of a day: from JDOLDCAL under hlClassic, from the table
  // extended to 2051 under hlCurrent.
  uint8_t GetRokuyo(int32_t julius) const;

  // Lines that can never match a date (empty lines left out), with their
  // 1-based line numbers.
  std::vector<MalformedDayLine> MalformedHolidayLines() const;
  std::vector<MalformedDayLine> MalformedSpecialDayLines() const;

 private:
  // A list with its index, rebuilt lazily after a change.
  struct IndexedList {
    const DayLineIndex& Index(const LineList& lines) const;
    void Invalidate() { built = false; }

    mutable DayLineIndex index;
    mutable bool built = false;
  };

  // Whether the date is a holiday by the holiday list or the equinox rule.
  bool IsHoliday(int32_t year, uint8_t month, uint8_t day) const;
  // Which equinox the date is: 0 none, 1 vernal, 2 autumnal.
  int EquinoxOf(int32_t year, uint8_t month, uint8_t day) const;
  // Whether the date (day number `julius`, not a holiday itself) is a
  // substitute holiday.
  bool IsSubstitute(int32_t julius) const;
  void Changed();

  LineList holiday_list_;
  SharedDayList special_day_;
  bool auto_equinox_ = true;
  bool auto_furikae_ = true;
  THolidayLaw holiday_law_ = hlClassic;

  IndexedList holiday_index_;

  mutable EquinoxCache equinoxes_;
};

}  // namespace velta

#endif  // VELTA_CALENDAR_DAY_RULES_H_
