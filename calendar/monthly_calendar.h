// The month grid: a header row of weekday names over one row per week.
#ifndef VELTA_CALENDAR_MONTHLY_CALENDAR_H_
#define VELTA_CALENDAR_MONTHLY_CALENDAR_H_

#include <cstdint>
#include <optional>

#include "calendar/calendar_ex.h"

namespace velta {

// A grid position: column 0-6, row 0 the header, rows 1.. the weeks.
struct TGridCell {
  int32_t column = 0;
  int32_t row = 0;
  friend bool operator==(const TGridCell&, const TGridCell&) = default;
};

class TMonthlyCalendar : public TCustomCalendarEx {
 public:
  TMonthlyCalendar() = default;

  // Weekday of the first column.
  TDayOfWeek FirstDayOfWeek() const { return first_day_of_week_; }
  void SetFirstDayOfWeek(TDayOfWeek day);
  // OR-ed into the text colour of neighbour days. Default silver.
  TColor NeighborColor() const { return neighbor_color_; }
  void SetNeighborColor(TColor color) { SetAndRedraw(neighbor_color_, color); }
  // Background of the header row. Default navy.
  TColor DayOfWeekBkColor() const { return day_of_week_bk_color_; }
  void SetDayOfWeekBkColor(TColor color) {
    SetAndRedraw(day_of_week_bk_color_, color);
  }
  // Draw the days of the previous and next month. Default off.
  bool ShowNeighbor() const { return show_neighbor_; }
  void SetShowNeighbor(bool on) { SetAndRedraw(show_neighbor_, on); }
  // A press on a neighbour day moves there. Default off; draws nothing.
  bool NeighborJump() const { return neighbor_jump_; }
  void SetNeighborJump(bool on) { neighbor_jump_ = on; }
  // The number of rows follows the month; off always shows six weeks.
  bool AutoResize() const { return auto_resize_; }
  void SetAutoResize(bool on) { SetAndRedraw(auto_resize_, on); }
  // The 1st may sit in the first column of the first week row.
  bool FirstRowFirstDay() const { return first_row_first_day_; }
  void SetFirstRowFirstDay(bool on) { SetAndRedraw(first_row_first_day_, on); }
  // The month's last day may end the last row.
  bool LastRowLastDay() const { return last_row_last_day_; }
  void SetLastRowLastDay(bool on) { SetAndRedraw(last_row_last_day_, on); }
  // Rokuyo name under each day number. Default off.
  bool ShowRokuyo() const { return show_rokuyo_; }
  void SetShowRokuyo(bool on) { SetAndRedraw(show_rokuyo_, on); }

  // Day number of column 0 of the first week row.
  int32_t FirstCellDay() const;
  // Rows including the header: 5 to 7.
  int32_t RowCount() const;
  // Day number shown in a week cell (row >= 1).
  int32_t CellDay(int32_t column, int32_t row) const {
    return FirstCellDay() + 7 * row + column - 7;
  }
  // Rectangle of a cell at the current client size.
  TRect CellRect(int32_t column, int32_t row) const;
  // The cell under a client point; none when the client area is too small
  // for a cell or the point lies left of or above it.
  std::optional<TGridCell> CellAt(int32_t x, int32_t y) const;

  // A press selects the day under it (neighbour days only with
  // NeighborJump); the header does nothing.
  void MouseDown(int32_t x, int32_t y) override;
  // Arrows move by a day or a week, Page Up/Down by a month.
  bool KeyDown(TCalKey key) override;
  // The day of the cell under a point, when the cell shows one.
  std::optional<int32_t> DayAt(int32_t x, int32_t y) const override;

 protected:
  void DrawCells(DrawList& list) const override;

 private:
  void DrawCell(DrawList& list, int32_t column, int32_t row, const TRect& rect,
                int32_t first_cell_day) const;

  TDayOfWeek first_day_of_week_ = dowSun;
  TColor neighbor_color_ = clSilver;
  TColor day_of_week_bk_color_ = clNavy;
  bool show_neighbor_ = false;
  bool neighbor_jump_ = false;
  bool auto_resize_ = true;
  bool first_row_first_day_ = false;
  bool last_row_last_day_ = false;
  bool show_rokuyo_ = false;
};

}  // namespace velta

#endif  // VELTA_CALENDAR_MONTHLY_CALENDAR_H_
