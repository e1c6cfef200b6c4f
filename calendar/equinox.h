// Vernal and autumnal equinox days by the almanac formula.
#ifndef VELTA_CALENDAR_EQUINOX_H_
#define VELTA_CALENDAR_EQUINOX_H_

#include <cstdint>
#include <optional>

namespace velta {

// Day number of the equinox day of `year`. Throws EJuliusError when the
// result would leave the 32-bit day number range (years near +-5.8 million).
int32_t VernalEquinoxDay(int32_t year);
int32_t AutumnalEquinoxDay(int32_t year);

// The same without the range check: nullopt where the functions above throw.
std::optional<int32_t> TryVernalEquinoxDay(int32_t year);
std::optional<int32_t> TryAutumnalEquinoxDay(int32_t year);

// Whether (year, month, day) is the equinox day of `year`. False, not an
// error, for years whose equinox day is out of range.
bool IsVernalEquinoxDay(int32_t year, uint8_t month, uint8_t day);
bool IsAutumnalEquinoxDay(int32_t year, uint8_t month, uint8_t day);

// Remembers the equinox dates of the year asked last, so that queries for
// many days of one year compute the formulas once. Answers exactly like
// IsVernalEquinoxDay and IsAutumnalEquinoxDay. Not thread-safe.
class EquinoxCache {
 public:
  bool IsVernal(int32_t year, uint8_t month, uint8_t day);
  bool IsAutumnal(int32_t year, uint8_t month, uint8_t day);

 private:
  struct Date {
    uint8_t month = 0;  // 0: the equinox day is out of range
    uint8_t day = 0;
  };
  void Load(int32_t year);

  bool loaded_ = false;
  int32_t year_ = 0;
  Date vernal_;
  Date autumnal_;
};

}  // namespace velta

#endif  // VELTA_CALENDAR_EQUINOX_H_
