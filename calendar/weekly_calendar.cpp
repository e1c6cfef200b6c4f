/*
 * Lays out one week as seven rows starting at WeekStart, which is recomputed from JuliusDay on
 * each call rather than stored. The split of the client height in RowRect is shared by the hit
 * tests in MouseDown and DayAt and by DrawCells, which takes each row's label from RowLabel.
 */
#include "calendar/weekly_calendar.h"

#include "calendar/day_texts.h"

namespace velta {

TWeeklyCalendar::TWeeklyCalendar() { SetColor(clInfoBk); }

void TWeeklyCalendar::SetFirstDayOfWeek(TDayOfWeek day) {
  // Values of 7 or more wrap onto a weekday, so 8 becomes 1.
  SetAndRedraw(first_day_of_week_, static_cast<TDayOfWeek>(day % 7));
}

int32_t TWeeklyCalendar::WeekStart() const {
  const int32_t julius = JuliusDay();
  // This is the number of days back to row 0: for Wednesday 1998-11-18 it is 3 with a Sunday start
  // and 0 with a Wednesday start.
  return julius - (JuliusWeekday(julius) - first_day_of_week_ + 6) % 7;
}

TRect TWeeklyCalendar::RowRect(int32_t row) const {
  // The height is 64-bit so that row * h cannot overflow; neighbouring rows share an edge and row
  // 6 ends exactly at h.
  const int64_t h = ClientHeight();
  return TRect{0, static_cast<int32_t>(row * h / 7), ClientWidth(),
               static_cast<int32_t>((row + 1) * h / 7)};
}

void TWeeklyCalendar::RowLabel(int32_t row, std::string& utf8,
                               std::string& cp932) const {
  const CivilDate date = JuliusToDate(WeekStart() + row);
  utf8 = std::to_string(date.month) + "/" + std::to_string(date.day) + "(" +
         WeekdayNames()[(first_day_of_week_ + row) % 7] + ") ";
  cp932 = GetDayText(date.year, date.month, date.day);
}

void TWeeklyCalendar::MouseDown(int32_t, int32_t y) {
  const int64_t h = ClientHeight();
  if (h <= 0 || y < 0) return;
  // With h = 140 each row is 20 pixels: y = 70 gives row 3, and y = 150 gives 7, which is clamped
  // to row 6.
  int64_t row = 7 * int64_t{y} / h;
  if (row > 6) row = 6;
  SetJuliusDay(WeekStart() + static_cast<int32_t>(row));
}

std::optional<int32_t> TWeeklyCalendar::DayAt(int32_t x, int32_t y) const {
  const int64_t h = ClientHeight();
  // Unlike MouseDown, a point outside the area gives no day, so the row needs no clamp.
  if (h <= 0 || x < 0 || y < 0 || x >= ClientWidth() || y >= h) {
    return std::nullopt;
  }
  return WeekStart() + static_cast<int32_t>(7 * int64_t{y} / h);
}

bool TWeeklyCalendar::KeyDown(TCalKey key) {
  if (StepDayKey(key)) return true;
  switch (key) {
    case TCalKey::kPageUp:
      PrevWeek();
      return true;
    case TCalKey::kPageDown:
      NextWeek();
      return true;
    default:
      return false;
  }
}

void TWeeklyCalendar::DrawCells(DrawList& list) const {
  const int32_t start = WeekStart();
  for (int32_t row = 0; row < 7; ++row) {
    const TRect rect = RowRect(row);
    const CivilDate date = JuliusToDate(start + row);
    const bool current = start + row == JuliusDay();
    const bool note = DayHasNote(start + row);
    DrawText label;
    label.rect = rect;
    label.font_index = GetDayFontIndex(date.year, date.month, date.day);
    label.color = Fonts().Font(label.font_index).color;
    label.align = TTextAlign::kLeftMiddle;
    label.elide = true;
    if (note) label.rect.right = NoteMarkRect(rect).left;
    // The current row is filled in its font colour and its label is drawn in Color(); the fill is
    // pushed before the label so it lies underneath.
    if (current) {
      list.push_back(DrawFill{rect, label.color});
      label.color = Color();
    }
    RowLabel(row, label.utf8, label.cp932);
    list.push_back(std::move(label));
    if (note) {
      list.push_back(
          DrawFill{NoteMarkRect(rect), current ? Color() : kNoteMarkColor});
    }
    // Lines go only between rows, six in all.
    if (row < 6) {
      list.push_back(DrawLine{rect.left, rect.bottom, rect.right, rect.bottom,
                              border_color_});
    }
  }
}

}  // namespace velta
