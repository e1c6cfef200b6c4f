/*
 * Maps a month onto a seven-column grid whose row 0 holds weekday names and whose later rows hold
 * days. FirstCellDay fixes the day of row 1, column 0, and RowCount fixes the number of rows.
 * CellRect and CellAt convert between cells and client pixels, and DayAt, MouseDown and DrawCell
 * read a cell's day from them. Drawing only appends DrawList operations.
 */
#include "calendar/monthly_calendar.h"

#include <cstdlib>

#include "calendar/day_texts.h"
#include "calendar/old_calendar.h"

namespace velta {

void TMonthlyCalendar::SetFirstDayOfWeek(TDayOfWeek day) {
  // The value is taken modulo 7, so any input lands on a weekday 0..6.
  SetAndRedraw(first_day_of_week_, static_cast<TDayOfWeek>(day % 7));
}

int32_t TMonthlyCalendar::FirstCellDay() const {
  const int32_t first = DateToJulius(Year(), Month(), 1);
  const int weekday = JuliusWeekday(first);  // [1, 7]
  // Steps back to the nearest first_day_of_week_ day, where 0 matches weekday 1, Sunday. September
  // 2026 begins on weekday 3, so with 0 the first cell is two days earlier, and with 1 it is one
  // day earlier.
  int32_t cell = first - (weekday - first_day_of_week_ + 6) % 7;
  // Without first_row_first_day_, a month that starts in the first column gets a whole preceding
  // week before it.
  if (!first_row_first_day_ && cell == first) cell -= 7;
  return cell;
}

int32_t TMonthlyCalendar::RowCount() const {
  if (!auto_resize_) return 7;
  const int32_t last =
      DateToJulius(Year(), Month(), DaysInMonth(Year(), Month()));
  const int32_t first = FirstCellDay();
  // Weeks spanned plus the header row. For September 2026 starting on Sunday the span is 31 days,
  // so 31 / 7 + 2 = 6 rows.
  int32_t rows = (last - first) / 7 + 2;
  // Without last_row_last_day_, a month that ends in the last column gets one more row, taken from
  // the next month.
  if (!last_row_last_day_ && (last - first + 1) % 7 == 0) ++rows;
  return rows;
}

TRect TMonthlyCalendar::CellRect(int32_t column, int32_t row) const {
  // Trunc(W * (j / 7)) computed exactly in integers.
  const int64_t w = ClientWidth();
  const int64_t h = ClientHeight();
  // The rows include the header row, so all rows share one height.
  const int64_t rows = RowCount();
  return TRect{static_cast<int32_t>(w * column / 7),
               static_cast<int32_t>(h * row / rows),
               static_cast<int32_t>(w * (column + 1) / 7),
               static_cast<int32_t>(h * (row + 1) / rows)};
}

std::optional<TGridCell> TMonthlyCalendar::CellAt(int32_t x, int32_t y) const {
  const int32_t rows = RowCount();
  const int32_t cell_width = ClientWidth() / 7;
  const int32_t cell_height = ClientHeight() / rows;
  // Cell sizes are truncated here, unlike in CellRect. Points in the leftover strip are clamped
  // into the last column or row below.
  if (cell_width <= 0 || cell_height <= 0 || x < 0 || y < 0) {
    return std::nullopt;
  }
  TGridCell cell{x / cell_width, y / cell_height};
  if (cell.column > 6) cell.column = 6;
  if (cell.row > rows - 1) cell.row = rows - 1;
  return cell;
}

std::optional<int32_t> TMonthlyCalendar::DayAt(int32_t x, int32_t y) const {
  if (x >= ClientWidth() || y >= ClientHeight()) return std::nullopt;
  const std::optional<TGridCell> cell = CellAt(x, y);
  // Row 0 is the header row and has no day.
  if (!cell || cell->row == 0) return std::nullopt;
  const int32_t julius = CellDay(cell->column, cell->row);
  if (JuliusToDate(julius).month != Month() && !show_neighbor_) {
    return std::nullopt;
  }
  return julius;
}

void TMonthlyCalendar::MouseDown(int32_t x, int32_t y) {
  const std::optional<TGridCell> cell = CellAt(x, y);
  if (!cell || cell->row == 0) return;
  const int32_t julius = CellDay(cell->column, cell->row);
  // Clicks are not checked against the client size, so a click past the edge selects the clamped
  // cell. A day of a neighbouring month is taken only when neighbor_jump_ is set.
  if (JuliusToDate(julius).month == Month() || neighbor_jump_) {
    SetJuliusDay(julius);
  }
}

bool TMonthlyCalendar::KeyDown(TCalKey key) {
  switch (key) {
    case TCalKey::kRight:
      NextDay();
      return true;
    case TCalKey::kLeft:
      PrevDay();
      return true;
    case TCalKey::kUp:
      PrevWeek();
      return true;
    case TCalKey::kDown:
      NextWeek();
      return true;
    case TCalKey::kPageUp:
      PrevMonth();
      return true;
    case TCalKey::kPageDown:
      NextMonth();
      return true;
  }
  // Other keys return false and are left to the caller.
  return false;
}

void TMonthlyCalendar::DrawCells(DrawList& list) const {
  const int32_t rows = RowCount();
  const int32_t first_cell_day = FirstCellDay();
  // Three operations per cell is only a size hint; a cell can push more.
  list.reserve(list.size() + 7 * rows * 3);
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t column = 0; column < 7; ++column) {
      DrawCell(list, column, row, CellRect(column, row), first_cell_day);
    }
  }
}

void TMonthlyCalendar::DrawCell(DrawList& list, int32_t column, int32_t row,
                                const TRect& rect,
                                int32_t first_cell_day) const {
  if (row == 0) {
    list.push_back(DrawFill{rect, day_of_week_bk_color_});
    DrawText name;
    name.rect = rect;
    name.utf8 = WeekdayNames()[(first_day_of_week_ + column) % 7];
    name.font_index = kDayOfWeekFont;
    name.color = Fonts().DayOfWeek().color;
    list.push_back(std::move(name));
    return;
  }

  // Row 1, column 0 is first_cell_day, hence the -7 for the header row.
  const int32_t julius = first_cell_day + 7 * row + column - 7;
  const CivilDate date = JuliusToDate(julius);
  const uint8_t font_index = GetDayFontIndex(date.year, date.month, date.day);
  const TColor font_color = Fonts().Font(font_index).color;

  DrawText number;
  number.utf8 = std::to_string(date.day);
  number.font_index = font_index;
  number.color = font_color;
  number.clip = true;

  // A neighbour is any day of another month. The current day must match this month, the year and
  // the day. Hidden neighbours push nothing.
  const bool neighbor = date.month != Month();
  const bool current = !neighbor && date.year == Year() && date.day == Day();
  if (neighbor && !show_neighbor_) return;
  // The current day is drawn inverted: the cell is filled with its font colour and its text uses
  // the calendar's Color().
  if (current) {
    list.push_back(DrawFill{rect, font_color});
    number.color = Color();
  } else if (neighbor) {
    number.or_mask = neighbor_color_;
  }

  // On the current cell the note mark takes Color(), so it shows against the fill.
  if (DayHasNote(julius)) {
    list.push_back(
        DrawFill{NoteMarkRect(rect), current ? Color() : kNoteMarkColor});
  }

  const uint8_t rokuyo = show_rokuyo_ ? Rules().GetRokuyo(julius) : 0;
  if (rokuyo == 0) {
    number.rect = rect;
    list.push_back(std::move(number));
    return;
  }

  const TCalExFont& rokuyo_font = Fonts().Rokuyo();
  // The strip is the bottom of the cell, as high as the absolute height of the rokuyo font; the
  // number takes the rest.
  const int32_t strip_height = std::abs(rokuyo_font.height);
  TRect number_rect = rect;
  number_rect.bottom -= strip_height;
  number.rect = number_rect;
  list.push_back(std::move(number));

  const TRect strip{rect.left, number_rect.bottom, rect.right, rect.bottom};
  DrawText name;
  name.rect = strip;
  name.utf8 = RokuyoNames[rokuyo];
  name.font_index = kRokuyoFont;
  name.color = rokuyo_font.color;
  name.clip = true;
  // The strip is filled too, so the inversion covers the whole current cell.
  if (current) {
    list.push_back(DrawFill{strip, font_color});
    name.color = Color();
  } else if (neighbor) {
    name.or_mask = neighbor_color_;
  }
  list.push_back(std::move(name));
}

}  // namespace velta
