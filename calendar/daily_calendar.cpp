#include "calendar/daily_calendar.h"

namespace velta {

TRect TDailyCalendar::TitleRect() const {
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

bool TDailyCalendar::KeyDown(TCalKey key) {
  switch (key) {
    case TCalKey::kUp:
      PrevDay();
      return true;
    case TCalKey::kDown:
      NextDay();
      return true;
    default:
      return false;
  }
}

void TDailyCalendar::DrawCells(DrawList& list) const {
  const int32_t h = ClientHeight();
  const int32_t small_height = static_cast<int32_t>(int64_t{h} * 13 / 100);

  DrawText title;
  title.rect = TitleRect();
  title.utf8 = Title();
  title.font_index = kWeekdayFont;
  title.cell_height = small_height;
  title.color = Fonts().Weekday().color;
  list.push_back(std::move(title));

  DrawText number;
  number.rect = NumberRect();
  number.utf8 = std::to_string(Day());
  number.font_index = GetDayFontIndex(Year(), Month(), Day());
  number.cell_height = static_cast<int32_t>(int64_t{h} * 7 / 10);
  number.color = Fonts().Font(number.font_index).color;
  list.push_back(std::move(number));

  std::string text = GetDayText(Year(), Month(), Day());
  if (text.empty()) return;
  DrawText texts;
  texts.rect = TextRect();
  texts.cp932 = std::move(text);
  texts.font_index = kWeekdayFont;
  texts.cell_height = small_height;
  texts.color = Fonts().Weekday().color;
  list.push_back(std::move(texts));
}

}  // namespace velta
