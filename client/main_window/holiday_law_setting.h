#ifndef VELTA_CLIENT_MAIN_WINDOW_HOLIDAY_LAW_SETTING_H_
#define VELTA_CLIENT_MAIN_WINDOW_HOLIDAY_LAW_SETTING_H_

#include "calendar/holiday_law.h"
#include "client/settings/settings_store.h"

namespace velta {

// The setting that chooses the calendars' holidays: group "holidaylaw",
// value "current" (today's national holiday law, the default) or "classic"
// (the configured holiday lists with the automatic equinox and Monday
// substitute rules).
inline constexpr char kHolidayLawSetting[] = "holidaylaw";

// The stored choice; a missing or unknown value gives hlCurrent. Raises
// ESettingsStoreError when the store cannot be read.
THolidayLaw LoadHolidayLaw(SettingsStore& store);
void SaveHolidayLaw(SettingsStore& store, THolidayLaw law);

}  // namespace velta

#endif  // VELTA_CLIENT_MAIN_WINDOW_HOLIDAY_LAW_SETTING_H_
