/*
 * Lays out and draws the day view from fractions of the client height. TextLayout splits the day's
 * comma text; when there are two or more texts, it fits lines into at most 60% of the height and
 * shrinks the number band above them. DrawCells emits the title, number, note mark, visible lines
 * and arrows from that layout. ScrollTexts and DrawCells share the scroll position through scroll_
 * and scroll_day_, and the position counts only while scroll_day_ matches the current day.
 */
#include "calendar/daily_calendar.h"

#include <algorithm>

#include "calendar/day_texts.h"

namespace velta {

TRect TDailyCalendar::TitleRect() const {
  // A 64-bit height keeps the percentage products from overflowing. At height 250 the title band
  // is 5..37, the number band 25..225 and the text band 213..245.
  const int64_t h = ClientHeight();
  return TRect{0, static_cast<int32_t>(h * 2 / 100), ClientWidth(),
               static_cast<int32_t>(h * 15 / 100)};
}

TRect TDailyCalendar::NumberRect() const {
  const int64_t h = ClientHeight();
  return TRect{0, static_cast<int32_t>(h / 10), ClientWidth(),
               static_cast<int32_t>(h * 9 / 10)};
}

TRect TDailyCalendar::TextRect() const {
  const int64_t h = ClientHeight();
  return TRect{0, static_cast<int32_t>(h - h * 15 / 100), ClientWidth(),
               static_cast<int32_t>(h - h * 2 / 100)};
}

std::string TDailyCalendar::Title() const {
  return std::to_string(Year()) + "年" + std::to_string(Month()) + "月" +
         std::to_string(Day()) + "日 (" +
         WeekdayNames()[JuliusWeekday(JuliusDay()) - 1] + ")";
}

bool TDailyCalendar::KeyDown(TCalKey key) { return StepDayKey(key); }

TDayTextLayout TDailyCalendar::TextLayout() const {
  const int64_t h = ClientHeight();
  const int32_t w = ClientWidth();
  TDayTextLayout layout;
  layout.number = NumberRect();
  layout.number_height = static_cast<int32_t>(h * 7 / 10);
  layout.line_height = static_cast<int32_t>(h * 13 / 100);
  std::string text = GetDayText(Year(), Month(), Day());
  if (text.empty()) return layout;
  layout.texts = SplitCommaText(text);
  const auto count = static_cast<int32_t>(layout.texts.size());
  // A single text, or a text that splits into fewer than two, is shown whole in the bottom band,
  // and the number band keeps its default.
  if (count < 2) {
    layout.texts = {std::move(text)};
    layout.lines.push_back(TextRect());
    return layout;
  }
  // Two or more texts: lines from the bottom band upwards, at most 60% of
  // the height, each between 8% and 13% of it (at least 12 pixels).
  const int32_t bottom = static_cast<int32_t>(h - h * 2 / 100);
  // At height 250 with 10 texts: area 150, line clamp(15, 20, 32) = 20, 7 lines shown and 3
  // hidden, top 245 - 140 = 105. With 5 texts the line is 30 and all 5 fit.
  const auto area = static_cast<int32_t>(h * 60 / 100);
  int32_t line = std::clamp(area / count, static_cast<int32_t>(h * 8 / 100),
                            layout.line_height);
  line = std::max(line, int32_t{12});
  const int32_t shown = std::clamp(area / line, int32_t{1}, count);
  // A position kept for another day is ignored, and the clamp keeps the last screen full.
  const int32_t first =
      std::clamp(scroll_day_ == JuliusDay() ? scroll_ : 0, 0, count - shown);
  const int32_t top = bottom - shown * line;
  const int32_t margin = w * 3 / 100;
  for (int32_t i = 0; i < shown; ++i) {
    layout.lines.push_back(
        TRect{margin, top + i * line, w - margin, top + (i + 1) * line});
  }
  layout.first = first;
  layout.line_height = line;
  layout.more_above = first > 0;
  layout.more_below = first + shown < count;
  // The number fills what is left between the title and the lines.
  const int32_t title_bottom = TitleRect().bottom;
  layout.number = TRect{0, title_bottom, w, top};
  // With 5 texts at height 250, the number band runs 37..95 and its cell is 58 * 7 / 8 = 50.
  layout.number_height = std::max(int32_t{0}, (top - title_bottom) * 7 / 8);
  return layout;
}

void TDailyCalendar::ScrollTexts(int32_t lines) {
  const int32_t start = scroll_day_ == JuliusDay() ? scroll_ : 0;
  const TDayTextLayout layout = TextLayout();
  const auto hidden = static_cast<int32_t>(layout.texts.size()) -
                      static_cast<int32_t>(layout.lines.size());
  // The position stays between 0 and the number of texts that do not fit, e.g. 0..3 for 10 texts
  // in 7 lines.
  const int32_t next = std::clamp(start + lines, 0, std::max(hidden, 0));
  // Setting scroll_day_ first stops the redraw's DrawCells from resetting the new position; an
  // unchanged position does not redraw.
  scroll_day_ = JuliusDay();
  SetAndRedraw(scroll_, next);
}

bool TDailyCalendar::MouseWheel(int32_t steps) {
  // One notch away from the user shows three earlier lines; the wheel is always reported as used,
  // even when nothing moves.
  ScrollTexts(-3 * steps);
  return true;
}

std::optional<int32_t> TDailyCalendar::DayAt(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= ClientWidth() || y >= ClientHeight()) {
    return std::nullopt;
  }
  return JuliusDay();
}

void TDailyCalendar::DrawCells(DrawList& list) const {
  const int32_t h = ClientHeight();
  const int32_t small_height = static_cast<int32_t>(int64_t{h} * 13 / 100);
  // This runs before TextLayout, so a newly shown day is laid out from its first line.
  if (scroll_day_ != JuliusDay()) {
    // Another day on show: its texts start at the first line.
    scroll_day_ = JuliusDay();
    scroll_ = 0;
  }
  const TDayTextLayout layout = TextLayout();

  DrawText title;
  title.rect = TitleRect();
  title.utf8 = Title();
  title.font_index = kWeekdayFont;
  title.cell_height = small_height;
  title.color = Fonts().Weekday().color;
  list.push_back(std::move(title));

  DrawText number;
  number.rect = layout.number;
  number.utf8 = std::to_string(Day());
  number.font_index = GetDayFontIndex(Year(), Month(), Day());
  number.cell_height = layout.number_height;
  number.color = Fonts().Font(number.font_index).color;
  list.push_back(std::move(number));

  if (DayHasNote(JuliusDay())) {
    list.push_back(
        DrawFill{NoteMarkRect(TRect{0, 0, ClientWidth(), h}), kNoteMarkColor});
  }

  // With several texts, each line is left-aligned and loses one line height at the right, where
  // the arrows go.
  const bool several = layout.texts.size() > 1;
  for (size_t i = 0; i < layout.lines.size(); ++i) {
    DrawText line;
    line.rect = layout.lines[i];
    line.cp932 = layout.texts[layout.first + i];
    line.font_index = kWeekdayFont;
    line.cell_height = layout.line_height;
    line.color = Fonts().Weekday().color;
    line.elide = true;
    if (several) {
      line.align = TTextAlign::kLeftMiddle;
      // Room at the right end for the scroll arrows.
      line.rect.right -= layout.line_height;
    }
    list.push_back(std::move(line));
  }
  // Each arrow fills a square one line high at the right end of the first or last visible line;
  // its glyph is two thirds of that height.
  const auto arrow = [&](const TRect& line, const char* text) {
    DrawText mark;
    mark.rect = TRect{line.right - layout.line_height, line.top, line.right,
                      line.bottom};
    mark.utf8 = text;
    mark.font_index = kWeekdayFont;
    mark.cell_height = layout.line_height * 2 / 3;
    mark.color = Fonts().Weekday().color;
    list.push_back(std::move(mark));
  };
  if (layout.more_above) arrow(layout.lines.front(), "▲");
  if (layout.more_below) arrow(layout.lines.back(), "▼");
}

}  // namespace velta
