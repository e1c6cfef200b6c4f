// The day view: the current day alone.
#ifndef VELTA_CALENDAR_DAILY_CALENDAR_H_
#define VELTA_CALENDAR_DAILY_CALENDAR_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calendar/calendar_ex.h"

namespace velta {

// Where the day view puts the day number and the day's texts.
struct TDayTextLayout {
  TRect number;               // the day number's band
  int32_t number_height = 0;  // its character-cell height
  // The day's texts (CP932), one per line when there are two or more.
  std::vector<std::string> texts;
  // The lines on show: texts[first] .. texts[first + lines.size() - 1].
  std::vector<TRect> lines;
  int32_t first = 0;
  int32_t line_height = 0;  // character-cell height of the text lines
  bool more_above = false;  // texts scrolled out above or below
  bool more_below = false;
};

// The current day alone: a title band with the full date, the day number in
// large type in its class colour, and the day's texts. A single text sits in
// the bottom band; two or more take a line each, the day number giving up
// room to them, and scroll with the mouse wheel when they do not all fit.
// A text too wide for its line is cut with "…".
class TDailyCalendar : public TCustomCalendarEx {
 public:
  TDailyCalendar() = default;

  // The three bands at the current client size.
  TRect TitleRect() const;
  TRect NumberRect() const;
  TRect TextRect() const;
  // "1998年11月18日 (水)" (UTF-8).
  std::string Title() const;

  // The bands of the number and the texts at the current client size and
  // scroll position.
  TDayTextLayout TextLayout() const;
  // Scrolls the text lines by `lines` (positive shows later ones), within
  // the day's texts; a change of the day starts again at the first line.
  void ScrollTexts(int32_t lines);

  // Up/Down move by a day.
  bool KeyDown(TCalKey key) override;
  // The wheel scrolls the text lines, three per notch.
  bool MouseWheel(int32_t steps) override;
  std::optional<int32_t> DayAt(int32_t x, int32_t y) const override;

 protected:
  void DrawCells(DrawList& list) const override;

 private:
  // Drawing another day resets the scroll position.
  mutable int32_t scroll_ = 0;
  mutable int32_t scroll_day_ = 0;  // the day `scroll_` belongs to
};

}  // namespace velta

#endif  // VELTA_CALENDAR_DAILY_CALENDAR_H_
