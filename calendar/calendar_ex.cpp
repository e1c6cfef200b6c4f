/*
 * Implements the date and drawing core of the calendar controls. Every date setter below ends in
 * SetJuliusDay, which keeps julius_day_ and date_ in step, redraws, then reports the day through
 * OnDayChange. Font and rule changes redraw too. Render yields the background fill plus whatever
 * DrawCells adds, and the input hooks do nothing by default.
 */
#include "calendar/calendar_ex.h"

#include <chrono>

namespace velta {
namespace {

int32_t SystemToday() {
  return DateTimeToJulius(std::chrono::system_clock::now());
}

}  // namespace

TCustomCalendarEx::TCustomCalendarEx() {
  for (size_t i = 0; i < weekday_names_.size(); ++i) {
    weekday_names_[i] = kJapaneseWeekdayNames[i];
  }
  julius_day_ = SystemToday();
  date_ = JuliusToDate(julius_day_);
  fonts_.OnChange = [this] { Redraw(); };
  rules_.OnChange = [this] { Redraw(); };
}

void TCustomCalendarEx::SetJuliusDay(int32_t julius) {
  // An unchanged day returns here, so neither OnRedraw nor OnDayChange fires for it.
  if (julius == julius_day_) return;
  if (julius < kMinCalendarJulius || julius > kMaxCalendarJulius) {
    throw EJuliusError(std::to_string(julius) + "は扱える範囲外の日付です。");
  }
  // An out-of-range day has already thrown, leaving the state untouched; both callbacks below then
  // read the new date_.
  julius_day_ = julius;
  date_ = JuliusToDate(julius);
  Redraw();
  DayChange(date_.year, date_.month, date_.day);
}

void TCustomCalendarEx::SetValidDate(int32_t year, uint8_t month, uint8_t day) {
  // IsValidDate throws for 1582-10-05..14 before anything changes.
  if (!IsValidDate(year, month, day)) return;
  // An impossible date such as April 31 returns silently and keeps the current day.
  SetJuliusDay(DateToJulius(year, month, day));
}

void TCustomCalendarEx::SetYear(int32_t year) {
  SetValidDate(year, date_.month, date_.day);
}

void TCustomCalendarEx::SetMonth(uint8_t month) {
  SetValidDate(date_.year, month, date_.day);
}

void TCustomCalendarEx::SetDay(uint8_t day) {
  SetValidDate(date_.year, date_.month, day);
}

void TCustomCalendarEx::SetDate(int32_t year, uint8_t month, uint8_t day) {
  SetJuliusDay(DateToJulius(year, month, day));
}

void TCustomCalendarEx::GoToday() {
  // A TodayJulius callback, when set, takes the place of the system clock.
  SetJuliusDay(TodayJulius ? TodayJulius() : SystemToday());
}

void TCustomCalendarEx::MoveBy(int64_t days) {
  // Widened to 64 bits so the sum cannot overflow before the range check.
  const int64_t target = int64_t{julius_day_} + days;
  if (target < kMinCalendarJulius || target > kMaxCalendarJulius) {
    throw EJuliusError(std::to_string(target) + "は扱える範囲外の日付です。");
  }
  SetJuliusDay(static_cast<int32_t>(target));
}

void TCustomCalendarEx::MoveMonths(int step) {
  int64_t year = date_.year;
  int month = date_.month + step;  // [0, 13]
  // Only a step of one month either way wraps correctly: month 13 becomes January of the next
  // year, 0 becomes December of the previous.
  if (month > 12) {
    month = 1;
    ++year;
  } else if (month < 1) {
    month = 12;
    --year;
  }
  if (year < INT32_MIN || year > INT32_MAX) {
    throw EJuliusError(std::to_string(year) + "年は扱える範囲外です。");
  }
  const auto y = static_cast<int32_t>(year);
  const auto m = static_cast<uint8_t>(month);
  uint8_t day = date_.day;
  const uint8_t length = DaysInMonth(y, m);
  // The day is clamped to the target month, e.g. January 31 plus one month gives February 28, or
  // 29 in a leap year.
  if (day > length) day = length;
  SetJuliusDay(DateToJulius(y, m, day));
}

void TCustomCalendarEx::SetColor(TColor color) { SetAndRedraw(color_, color); }

void TCustomCalendarEx::SetWeekdayNames(
    const std::array<std::string, 7>& names) {
  SetAndRedraw(weekday_names_, names);
}

void TCustomCalendarEx::SetClientSize(int32_t width, int32_t height) {
  // Negative sizes count as zero, and Render then returns an empty list.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (width == client_width_ && height == client_height_) return;
  client_width_ = width;
  client_height_ = height;
  Redraw();
}

DrawList TCustomCalendarEx::Render() const {
  DrawList list;
  if (client_width_ <= 0 || client_height_ <= 0) return list;
  list.push_back(DrawFill{{0, 0, client_width_, client_height_}, color_});
  DrawCells(list);
  return list;
}

void TCustomCalendarEx::Redraw() {
  if (OnRedraw) OnRedraw();
}

void TCustomCalendarEx::MouseDown(int32_t, int32_t) {}

bool TCustomCalendarEx::KeyDown(TCalKey) { return false; }

// Other keys return false so the caller can handle them.
bool TCustomCalendarEx::StepDayKey(TCalKey key) {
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

bool TCustomCalendarEx::MouseWheel(int32_t) { return false; }

std::optional<int32_t> TCustomCalendarEx::DayAt(int32_t, int32_t) const {
  return std::nullopt;
}

void TCustomCalendarEx::DayChange(int32_t year, uint8_t month, uint8_t day) {
  if (OnDayChange) OnDayChange(year, month, day);
}

}  // namespace velta
