// Colour values of the calendar controls.
#ifndef VELTA_CALENDAR_CAL_EX_COLORS_H_
#define VELTA_CALENDAR_CAL_EX_COLORS_H_

#include <cstdint>

namespace velta {

// A colour: 0x00BBGGRR for a plain colour (blue-green-red byte order, so
// 0x0000FF is red); a value with the top bit set names a system colour by
// its low byte.
using TColor = int32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clSilver = 0xC0C0C0;
// "No colour": used where an optional colour is absent.
inline constexpr TColor clNone = 0x1FFFFFFF;
// System colours.
inline constexpr TColor clWindow = static_cast<TColor>(0x80000005u);
inline constexpr TColor clInfoText = static_cast<TColor>(0x80000017u);
inline constexpr TColor clInfoBk = static_cast<TColor>(0x80000018u);

constexpr bool IsSystemColor(TColor color) { return color < 0; }

}  // namespace velta

#endif  // VELTA_CALENDAR_CAL_EX_COLORS_H_
