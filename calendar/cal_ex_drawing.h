// What a calendar view draws, as a list of plain drawing operations.
//
// The calendar logic computes every rectangle, text, font and colour of a
// view into a DrawList; a widget only executes the list on its off-screen
// image. Tests read the list without a window.
#ifndef VELTA_CALENDAR_CAL_EX_DRAWING_H_
#define VELTA_CALENDAR_CAL_EX_DRAWING_H_

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "calendar/cal_ex_colors.h"

namespace velta {

// A rectangle in client pixels; right and bottom are exclusive.
struct TRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool Contains(int32_t x, int32_t y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Fills `rect` with `color` (brush and pen alike).
struct DrawFill {
  TRect rect;
  TColor color = clBlack;
};

// A one-pixel line from (x1, y1) to (x2, y2), end point excluded.
struct DrawLine {
  int32_t x1 = 0;
  int32_t y1 = 0;
  int32_t x2 = 0;
  int32_t y2 = 0;
  TColor color = clBlack;
};

enum class TTextAlign : uint8_t {
  kCenter,      // centred horizontally and vertically
  kLeftMiddle,  // left-aligned, centred vertically
};

// One line of text with a transparent background. The text is `utf8`
// followed by `cp932` (list text, decoded for drawing).
struct DrawText {
  TRect rect;
  std::string utf8;
  std::string cp932;
  uint8_t font_index = 0;  // index into the calendar's TCalExFonts
  // When positive, the font is drawn with this character-cell height in
  // pixels instead of its own height.
  int32_t cell_height = 0;
  TColor color = clBlack;
  // When not clNone, the drawn colour is `color` OR-ed with this mask per
  // blue, green and red byte (the dimmed neighbour days).
  TColor or_mask = clNone;
  TTextAlign align = TTextAlign::kCenter;
  bool clip = false;  // clip the text to `rect`
  // Cut a text wider than `rect` at its right end and mark the cut with
  // "…"; the text then never runs past the rectangle.
  bool elide = false;
};

using DrawOp = std::variant<DrawFill, DrawLine, DrawText>;
using DrawList = std::vector<DrawOp>;

}  // namespace velta

#endif  // VELTA_CALENDAR_CAL_EX_DRAWING_H_
