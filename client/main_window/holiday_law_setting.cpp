/*
 * Stores the holiday-law choice as one of two text values under one setting.
 */
#include "client/main_window/holiday_law_setting.h"

namespace velta {
namespace {

constexpr char kClassicValue[] = "classic";
constexpr char kCurrentValue[] = "current";

}  // namespace

THolidayLaw LoadHolidayLaw(SettingsStore& store) {
  const auto value = store.ReadText(kHolidayLawSetting);
  // Only the exact text "classic" gives hlClassic; anything else, a missing value included, gives
  // hlCurrent.
  return value == kClassicValue ? hlClassic : hlCurrent;
}

void SaveHolidayLaw(SettingsStore& store, THolidayLaw law) {
  store.WriteText(kHolidayLawSetting,
                  law == hlClassic ? kClassicValue : kCurrentValue);
}

}  // namespace velta
