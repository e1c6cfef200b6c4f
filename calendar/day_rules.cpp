/*
 * Decides the day classes and day text of a date. It draws on a holiday line list, a shared
 * special-day list and three settings: the equinox switch, the substitute-holiday switch and the
 * holiday law. Under hlCurrent, holidays come from JapaneseNationalDay and the holiday list is not
 * read. Under any other law, they come from the holiday list's index plus the optional equinox and
 * substitute rules. The holiday index is built on the first query after each change, every setter
 * that changes something calls Changed, and the special-day list is shared and grows
 * copy-on-write.
 */
#include "calendar/day_rules.h"

#include <limits>

#include "calendar/comma_text.h"
#include "calendar/equinox.h"
#include "calendar/holiday_texts.h"
#include "calendar/old_calendar.h"

namespace velta {
namespace {

void IncludeWeekday(int32_t julius, TDayKinds& kinds) {
  const int weekday = JuliusWeekday(julius);
  if (weekday == 1) kinds.Include(dkSunday);
  if (weekday == 7) kinds.Include(dkSaturday);
}

const SharedDayList& EmptyDayList() {
  static const SharedDayList empty = MakeSharedDayList({});
  return empty;
}

}  // namespace

// special_day_ starts as the shared empty list, so special_day_-> needs no null check.
// SetSharedSpecialDayList keeps this by mapping a null list to the empty one.
DayRules::DayRules() : special_day_(EmptyDayList()) {}

// Only the lists and the three settings are copied; holiday_index_ is not taken from `other`.
DayRules::DayRules(const DayRules& other)
    : holiday_list_(other.holiday_list_),
      special_day_(other.special_day_),
      auto_equinox_(other.auto_equinox_),
      auto_furikae_(other.auto_furikae_),
      holiday_law_(other.holiday_law_) {}

// Unlike the copy constructor, this discards the index and calls OnChange. Assigning an object to
// itself does neither.
DayRules& DayRules::operator=(const DayRules& other) {
  if (this == &other) return *this;
  holiday_list_ = other.holiday_list_;
  special_day_ = other.special_day_;
  auto_equinox_ = other.auto_equinox_;
  auto_furikae_ = other.auto_furikae_;
  holiday_law_ = other.holiday_law_;
  holiday_index_.Invalidate();
  Changed();
  return *this;
}

// The first query after Invalidate parses the whole list once; later queries reuse the index.
const DayLineIndex& DayRules::IndexedList::Index(const LineList& lines) const {
  if (!built) {
    index.Build(lines);
    built = true;
  }
  return index;
}

void DayRules::Changed() {
  if (OnChange) OnChange();
}

void DayRules::SetHolidayList(LineList lines) {
  holiday_list_ = std::move(lines);
  holiday_index_.Invalidate();
  Changed();
}

// Invalidates the whole index instead of using DayLineIndex::Append, so the next query parses
// every holiday line again.
void DayRules::AppendHolidayLine(std::string line) {
  holiday_list_.push_back(std::move(line));
  holiday_index_.Invalidate();
  Changed();
}

void DayRules::SetSpecialDayList(LineList lines) {
  special_day_ = MakeSharedDayList(std::move(lines));
  Changed();
}

void DayRules::SetSharedSpecialDayList(SharedDayList lines) {
  special_day_ = lines ? std::move(lines) : EmptyDayList();
  Changed();
}

void DayRules::AppendSpecialDayLine(std::string line) {
  if (special_day_.use_count() == 1) {
    // Nobody else sees the list, and every list is made as a changeable
    // object by MakeSharedDayList or IndexedDayList: it can grow in place.
    const_cast<IndexedDayList&>(*special_day_).Append(std::move(line));
  } else {
    // The others keep seeing the list as it was; it is not copied.
    special_day_ = IndexedDayList::Extended(special_day_, std::move(line));
  }
  Changed();
}

// The setters return early when the value is unchanged, so OnChange fires only on a real change.
void DayRules::SetAutoEquinox(bool on) {
  if (auto_equinox_ == on) return;
  auto_equinox_ = on;
  Changed();
}

void DayRules::SetAutoFurikae(bool on) {
  if (auto_furikae_ == on) return;
  auto_furikae_ = on;
  Changed();
}

void DayRules::SetHolidayLaw(THolidayLaw law) {
  if (holiday_law_ == law) return;
  holiday_law_ = law;
  Changed();
}

uint8_t DayRules::GetRokuyo(int32_t julius) const {
  return holiday_law_ == hlCurrent ? ExtendedRokuyo(julius) : Rokuyo(julius);
}

// Returns 1 for the vernal equinox, 2 for the autumnal and 0 otherwise; GetDayText picks its text
// from this code.
int DayRules::EquinoxOf(int32_t year, uint8_t month, uint8_t day) const {
  if (equinoxes_.IsVernal(year, month, day)) return 1;
  if (equinoxes_.IsAutumnal(year, month, day)) return 2;
  return 0;
}

bool DayRules::IsHoliday(int32_t year, uint8_t month, uint8_t day) const {
  if (holiday_index_.Index(holiday_list_).AnyMatch(year, month, day)) {
    return true;
  }
  return auto_equinox_ && EquinoxOf(year, month, day) != 0;
}

// Weekday 2 is Monday (1 is Sunday), so this marks a Monday whose Sunday is a holiday, whether
// from the list or an equinox.
bool DayRules::IsSubstitute(int32_t julius) const {
  if (!auto_furikae_ || JuliusWeekday(julius) != 2) return false;
  // julius - 1 would overflow at the smallest int32.
  if (julius == std::numeric_limits<int32_t>::min()) return false;
  const CivilDate sunday = JuliusToDate(julius - 1);
  return IsHoliday(sunday.year, sunday.month, sunday.day);
}

// The special-day list is checked under every law. Holiday and substitute both select the holiday
// font in DayFontClass, and special wins over both.
TDayKinds DayRules::GetDayKinds(int32_t year, uint8_t month,
                                uint8_t day) const {
  TDayKinds kinds;
  if (special_day_->AnyMatch(year, month, day)) {
    kinds.Include(dkSpecial);
  }
  if (holiday_law_ == hlCurrent) {
    const int32_t julius = DateToJulius(year, month, day);
    IncludeWeekday(julius, kinds);
    switch (JapaneseNationalDay(julius, equinoxes_).kind) {
      case NationalDayKind::kHoliday:
      // A national rest day is classed the same as a holiday.
      case NationalDayKind::kRestDay:
        kinds.Include(dkHoliday);
        break;
      case NationalDayKind::kSubstitute:
        kinds.Include(dkSubstitute);
        break;
      case NationalDayKind::kNone:
        break;
    }
    return kinds;
  }
  const bool holiday = IsHoliday(year, month, day);
  if (holiday) kinds.Include(dkHoliday);
  const int32_t julius = DateToJulius(year, month, day);
  IncludeWeekday(julius, kinds);
  // A day that is itself a holiday is not also marked as a substitute.
  if (!holiday && IsSubstitute(julius)) kinds.Include(dkSubstitute);
  return kinds;
}

std::string DayRules::GetDayText(int32_t year, uint8_t month,
                                 uint8_t day) const {
  std::vector<uint32_t> matches;
  std::vector<std::string_view> texts;
  // The text of each line is sliced at the offset the index stored for it. This relies on the
  // index being built from this same list.
  const auto collect = [&](const DayLineIndex& index, const LineList& lines) {
    matches.clear();
    index.Matches(year, month, day, matches);
    for (const uint32_t position : matches) {
      texts.push_back(
          std::string_view(lines[position]).substr(index.TextOffset(position)));
    }
  };
  // Special-day texts come first, then the holiday texts; JoinCommaText joins them all.
  special_day_->AppendTexts(year, month, day, texts);
  if (holiday_law_ == hlCurrent) {
    const NationalDay national =
        JapaneseNationalDay(DateToJulius(year, month, day), equinoxes_);
    if (national.kind != NationalDayKind::kNone) {
      texts.push_back(national.text);
    }
    return JoinCommaText(texts);
  }
  collect(holiday_index_.Index(holiday_list_), holiday_list_);
  // matches now holds only holiday-list matches, because collect cleared it first.
  const bool list_holiday = !matches.empty();
  int equinox = 0;
  if (auto_equinox_) {
    equinox = EquinoxOf(year, month, day);
    if (equinox == 1) texts.push_back(kVernalEquinoxDayText);
    if (equinox == 2) texts.push_back(kAutumnalEquinoxDayText);
  }
  // No substitute text on a day that is already a list holiday or an equinox, in line with the
  // !holiday check in GetDayKinds.
  if (auto_furikae_ && !list_holiday && equinox == 0 &&
      IsSubstitute(DateToJulius(year, month, day))) {
    texts.push_back(kSubstituteHolidayText);
  }
  return JoinCommaText(texts);
}

// Building the index if needed, reports the holiday lines that can never match, with empty lines
// left out.
std::vector<MalformedDayLine> DayRules::MalformedHolidayLines() const {
  return holiday_index_.Index(holiday_list_).Malformed(holiday_list_);
}

std::vector<MalformedDayLine> DayRules::MalformedSpecialDayLines() const {
  return special_day_->Malformed();
}

}  // namespace velta
