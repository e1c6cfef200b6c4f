// Day classes of a date and the font class they select.
#ifndef VELTA_CALENDAR_DAY_KINDS_H_
#define VELTA_CALENDAR_DAY_KINDS_H_

#include <cstdint>

namespace velta {

// One day class; the values are the bits of the 8-bit set TDayKinds.
enum TDayKind : uint8_t {
  dkSunday = 1,
  dkSaturday = 2,
  dkHoliday = 4,
  dkSubstitute = 8,
  dkSpecial = 16,
};

// A set of day classes.
class TDayKinds {
 public:
  constexpr TDayKinds() = default;
  constexpr explicit TDayKinds(uint8_t bits) : bits_(bits) {}
  constexpr TDayKinds(TDayKind kind) : bits_(kind) {}  // NOLINT: a set of one

  constexpr bool Contains(TDayKind kind) const { return (bits_ & kind) != 0; }
  constexpr void Include(TDayKind kind) { bits_ |= kind; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr uint8_t Bits() const { return bits_; }

  friend constexpr TDayKinds operator|(TDayKinds a, TDayKind b) {
    return TDayKinds(static_cast<uint8_t>(a.bits_ | b));
  }
  friend constexpr bool operator==(TDayKinds, TDayKinds) = default;

 private:
  uint8_t bits_ = 0;
};

constexpr TDayKinds operator|(TDayKind a, TDayKind b) {
  return TDayKinds(static_cast<uint8_t>(a | static_cast<uint8_t>(b)));
}

// Which of a calendar's fonts draws a day. The values are the indexes of the
// fonts in the calendar's font set.
enum class TDayFontClass : uint8_t {
  kWeekday = 0,
  kSaturday = 1,
  kSunday = 2,
  kHoliday = 4,
  kSpecialDay = 5,
};

// Later rules win: special day over holiday or substitute holiday over
// Saturday or Sunday over weekday.
constexpr TDayFontClass DayFontClass(TDayKinds kinds) {
  TDayFontClass font = TDayFontClass::kWeekday;
  if (kinds.Contains(dkSaturday)) {
    font = TDayFontClass::kSaturday;
  } else if (kinds.Contains(dkSunday)) {
    font = TDayFontClass::kSunday;
  }
  if (kinds.Contains(dkHoliday) || kinds.Contains(dkSubstitute)) {
    font = TDayFontClass::kHoliday;
  }
  if (kinds.Contains(dkSpecial)) font = TDayFontClass::kSpecialDay;
  return font;
}

}  // namespace velta

#endif  // VELTA_CALENDAR_DAY_KINDS_H_
