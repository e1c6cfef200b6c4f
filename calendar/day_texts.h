// The texts of one day taken apart for display: the entries one per line,
// the tooltip of a day and the mark of a day with a detail note.
#ifndef VELTA_CALENDAR_DAY_TEXTS_H_
#define VELTA_CALENDAR_DAY_TEXTS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/cal_ex_colors.h"
#include "calendar/cal_ex_drawing.h"

namespace velta {

class TCustomCalendarEx;

// The texts of a comma text as JoinCommaText writes it (CP932): split at
// the commas outside double quotes, quotes removed and doubled quotes made
// single; a double-byte character is stepped over whole. An empty comma
// text gives no texts.
std::vector<std::string> SplitCommaText(std::string_view comma_text);

// One line of a tooltip: `utf8` followed by `cp932` (decoded for display).
struct TooltipLine {
  std::string utf8;
  std::string cp932;
  friend bool operator==(const TooltipLine&, const TooltipLine&) = default;
};

// The tooltip of a day: the date with its weekday and rokuyo (when known),
// then each entry and holiday name on a line of its own, then a line saying
// that the day has a detail note.
std::vector<TooltipLine> DayTooltip(const TCustomCalendarEx& calendar,
                                    int32_t julius);

// The small square in the top right corner of `cell` that marks a day with
// a detail note; empty for a cell too small to hold it.
TRect NoteMarkRect(const TRect& cell);
// The colour of that mark (orange) on an ordinary cell; an inverted cell
// takes the view's background colour instead.
inline constexpr TColor kNoteMarkColor = 0x0080FF;

}  // namespace velta

#endif  // VELTA_CALENDAR_DAY_TEXTS_H_
