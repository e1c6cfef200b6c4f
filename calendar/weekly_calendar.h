// The week strip: one row per day of a week.
#ifndef VELTA_CALENDAR_WEEKLY_CALENDAR_H_
#define VELTA_CALENDAR_WEEKLY_CALENDAR_H_

#include <cstdint>
#include <optional>

#include "calendar/calendar_ex.h"

namespace velta {

// Seven rows, one per day of the week holding the current day, each a label
// "M/D(曜) " followed by the day's texts, cut with "…" where it is wider
// than the row; the current day's row inverted; a day with a detail note
// marked in its top right corner.
class TWeeklyCalendar : public TCustomCalendarEx {
 public:
  // Colour: the tooltip background; BorderColor: the tooltip text colour.
  TWeeklyCalendar();

  // Weekday of the first row.
  TDayOfWeek FirstDayOfWeek() const { return first_day_of_week_; }
  void SetFirstDayOfWeek(TDayOfWeek day);
  // Colour of the lines between the rows.
  TColor BorderColor() const { return border_color_; }
  void SetBorderColor(TColor color) { SetAndRedraw(border_color_, color); }

  // Day number of the first row: the last day on or before JuliusDay whose
  // weekday is FirstDayOfWeek.
  int32_t WeekStart() const;
  // Rectangle of row 0-6 at the current client size.
  TRect RowRect(int32_t row) const;
  // The row label: "11/18(水) " (UTF-8) and the day text (CP932).
  void RowLabel(int32_t row, std::string& utf8, std::string& cp932) const;

  // A press selects the row under it.
  void MouseDown(int32_t x, int32_t y) override;
  // Up/Down move by a day, Page Up/Down by a week.
  bool KeyDown(TCalKey key) override;
  // The day of the row under a point.
  std::optional<int32_t> DayAt(int32_t x, int32_t y) const override;

 protected:
  void DrawCells(DrawList& list) const override;

 private:
  TDayOfWeek first_day_of_week_ = dowSun;
  TColor border_color_ = clInfoText;
};

}  // namespace velta

#endif  // VELTA_CALENDAR_WEEKLY_CALENDAR_H_
