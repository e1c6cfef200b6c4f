// The common logic of the three calendar views, without a window.
#ifndef VELTA_CALENDAR_CALENDAR_EX_H_
#define VELTA_CALENDAR_CALENDAR_EX_H_

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/cal_ex_colors.h"
#include "calendar/cal_ex_drawing.h"
#include "calendar/cal_ex_fonts.h"
#include "calendar/day_rules.h"
#include "calendar/julius.h"

namespace velta {

// First day of the week of a view (0 = Sunday).
enum TDayOfWeek : uint8_t {
  dowSun,
  dowMon,
  dowTue,
  dowWed,
  dowThu,
  dowFri,
  dowSat
};

// The keys a view handles.
enum class TCalKey : uint8_t { kLeft, kRight, kUp, kDown, kPageUp, kPageDown };

// Abbreviated weekday names, Sunday first (UTF-8): the Japanese locale's.
inline constexpr std::array<const char*, 7> kJapaneseWeekdayNames = {
    "日", "月", "火", "水", "木", "金", "土"};

// Day numbers a view accepts: far enough inside the 32-bit range that every
// day a view derives (a grid, a week, a month step) is a day number too.
inline constexpr int32_t kMinCalendarJulius = -2'147'000'000;
inline constexpr int32_t kMaxCalendarJulius = 2'147'000'000;

// A calendar control's state: the current day, the day rules (lists and
// switches), colour, fonts and client size. Every change calls OnRedraw
// (the widget re-renders and repaints); a change of the current day then
// raises exactly one OnDayChange.
//
// Not copyable: the rules and fonts call back into their owner.
class TCustomCalendarEx {
 public:
  // Starts on today's local date.
  TCustomCalendarEx();
  virtual ~TCustomCalendarEx() = default;
  TCustomCalendarEx(const TCustomCalendarEx&) = delete;
  TCustomCalendarEx& operator=(const TCustomCalendarEx&) = delete;

  // The current day. Setting an unchanged value does nothing. Throws
  // EJuliusError for a value outside kMin/kMaxCalendarJulius, leaving the
  // control as it was.
  int32_t JuliusDay() const { return julius_day_; }
  void SetJuliusDay(int32_t julius);

  int32_t Year() const { return date_.year; }
  uint8_t Month() const { return date_.month; }
  uint8_t Day() const { return date_.day; }
  // Replace one part of the current date. A date that does not exist is
  // ignored; 1582-10-05..14 throws EJuliusError. Either way the control
  // stays on its day.
  void SetYear(int32_t year);
  void SetMonth(uint8_t month);
  void SetDay(uint8_t day);

  // Moves to DateToJulius(y, m, d) without a validity test: day 30 of
  // February rolls into March. Throws like DateToJulius.
  void SetDate(int32_t year, uint8_t month, uint8_t day);
  // Moves to today (TodayJulius when bound, else the local date).
  void GoToday();
  void NextDay() { MoveBy(1); }
  void PrevDay() { MoveBy(-1); }
  void NextWeek() { MoveBy(7); }
  void PrevWeek() { MoveBy(-7); }
  // One month on or back, the day clamped to the new month's length.
  void NextMonth() { MoveMonths(1); }
  void PrevMonth() { MoveMonths(-1); }

  // Source of "today" for GoToday; unbound uses the system clock.
  std::function<int32_t()> TodayJulius;

  // Lists (CP932 lines). Each change redraws once.
  const LineList& HolidayList() const { return rules_.HolidayList(); }
  void SetHolidayList(LineList lines) {
    rules_.SetHolidayList(std::move(lines));
  }
  void AppendHolidayLine(std::string line) {
    rules_.AppendHolidayLine(std::move(line));
  }
  const LineList& SpecialDayList() const { return rules_.SpecialDayList(); }
  void SetSpecialDayList(LineList lines) {
    rules_.SetSpecialDayList(std::move(lines));
  }
  void AppendSpecialDayLine(std::string line) {
    rules_.AppendSpecialDayLine(std::move(line));
  }
  // The same lines without a copy: calendars that show one list share it and
  // its day index.
  const SharedDayList& SharedSpecialDayList() const {
    return rules_.SharedSpecialDayList();
  }
  void SetSharedSpecialDayList(SharedDayList lines) {
    rules_.SetSharedSpecialDayList(std::move(lines));
  }

  TColor Color() const { return color_; }
  void SetColor(TColor color);

  bool AutoEquinox() const { return rules_.AutoEquinox(); }
  void SetAutoEquinox(bool on) { rules_.SetAutoEquinox(on); }
  bool AutoFurikae() const { return rules_.AutoFurikae(); }
  void SetAutoFurikae(bool on) { rules_.SetAutoFurikae(on); }
  THolidayLaw HolidayLaw() const { return rules_.HolidayLaw(); }
  void SetHolidayLaw(THolidayLaw law) { rules_.SetHolidayLaw(law); }

  // The font set; changing a font redraws. SetFonts copies all seven.
  TCalExFonts& Fonts() { return fonts_; }
  const TCalExFonts& Fonts() const { return fonts_; }
  void SetFonts(const TCalExFonts& fonts) { fonts_.Assign(fonts); }

  // Day questions over this control's lists and switches. None throws for
  // a malformed line; 1582-10-05..14 throws EJuliusError.
  DecodedDayLine DecodeDayLine(std::string_view line, int32_t year,
                               uint8_t wanted) const {
    return DayRules::DecodeDayLine(line, year, wanted);
  }
  TDayKinds GetDayKinds(int32_t year, uint8_t month, uint8_t day) const {
    return rules_.GetDayKinds(year, month, day);
  }
  // Index of the font that draws the day (a TCalExFontIndex).
  uint8_t GetDayFontIndex(int32_t year, uint8_t month, uint8_t day) const {
    return static_cast<uint8_t>(rules_.GetDayFontClass(year, month, day));
  }
  const TCalExFont& GetDayFont(int32_t year, uint8_t month, uint8_t day) const {
    return fonts_.Font(GetDayFontIndex(year, month, day));
  }
  // CP932 comma text of the day's entries and holiday names.
  std::string GetDayText(int32_t year, uint8_t month, uint8_t day) const {
    return rules_.GetDayText(year, month, day);
  }
  const DayRules& Rules() const { return rules_; }

  // Locale weekday names, Sunday first (UTF-8). Japanese by default.
  const std::array<std::string, 7>& WeekdayNames() const {
    return weekday_names_;
  }
  void SetWeekdayNames(const std::array<std::string, 7>& names);

  // Client area in pixels; 0 by 0 until a window shows the view. A change
  // redraws.
  int32_t ClientWidth() const { return client_width_; }
  int32_t ClientHeight() const { return client_height_; }
  void SetClientSize(int32_t width, int32_t height);

  // The whole view at the client size: a fill with Color, then the view's
  // cells. Empty while the client area is empty.
  DrawList Render() const;

  // Asks the window to render and repaint (calls OnRedraw when bound).
  void Redraw();

  // Input from the window. Both may move the current day (and so raise
  // OnDayChange); both may throw EJuliusError for the 1582 gap.
  // MouseDown takes client coordinates of a press of any button.
  virtual void MouseDown(int32_t x, int32_t y);
  // Returns whether the view handles `key`.
  virtual bool KeyDown(TCalKey key);
  // Up and Down move one day back and forward, as the day view and the week
  // strip both do; returns whether `key` was one of them.
  bool StepDayKey(TCalKey key);
  // A turn of the mouse wheel by `steps` notches (positive away from the
  // user); returns whether the view used it.
  virtual bool MouseWheel(int32_t steps);
  // The day drawn under a client point (for tooltips and context menus);
  // none where no day is drawn.
  virtual std::optional<int32_t> DayAt(int32_t x, int32_t y) const;

  // Whether a day (by day number) has a detail note; unbound means none.
  // Views mark such days.
  std::function<bool(int32_t julius)> HasDayNote;
  bool DayHasNote(int32_t julius) const {
    return HasDayNote && HasDayNote(julius);
  }

  // Raised after a change of the current day, once the view is drawn.
  std::function<void(int32_t year, uint8_t month, uint8_t day)> OnDayChange;
  // Bound by the widget: render the view and repaint.
  std::function<void()> OnRedraw;

 protected:
  // Appends the view's cells to `list` (after the fill with Color).
  virtual void DrawCells(DrawList& list) const = 0;

  // Calls OnDayChange when bound.
  void DayChange(int32_t year, uint8_t month, uint8_t day);
  // Moves by `days`; throws EJuliusError when leaving the accepted range.
  void MoveBy(int64_t days);

  // Setter helper: store, and redraw when the value changes.
  template <typename T>
  void SetAndRedraw(T& field, T value) {
    if (field == value) return;
    field = value;
    Redraw();
  }

 private:
  void MoveMonths(int step);
  // Sets JuliusDay to the date when it exists.
  void SetValidDate(int32_t year, uint8_t month, uint8_t day);

  TCalExFonts fonts_;
  DayRules rules_;
  int32_t julius_day_ = 0;
  CivilDate date_;
  TColor color_ = clWindow;
  std::array<std::string, 7> weekday_names_;
  int32_t client_width_ = 0;
  int32_t client_height_ = 0;
};

}  // namespace velta

#endif  // VELTA_CALENDAR_CALENDAR_EX_H_
