// The seven fonts of a calendar control.
#ifndef VELTA_CALENDAR_CAL_EX_FONTS_H_
#define VELTA_CALENDAR_CAL_EX_FONTS_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "calendar/cal_ex_colors.h"

namespace velta {

// One font as plain data.
struct TCalExFont {
  // Face name (UTF-8); empty draws with the platform's default face.
  std::string name;
  // Negative: character height in pixels without internal leading (the
  // em size). Positive: height of the whole character cell in pixels.
  int32_t height = -12;
  TColor color = clBlack;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;

  friend bool operator==(const TCalExFont&, const TCalExFont&) = default;
};

// Index of each font in the set.
enum TCalExFontIndex : uint8_t {
  kWeekdayFont = 0,  // ordinary days; title and texts of the day view
  kSaturdayFont = 1,
  kSundayFont = 2,
  kDayOfWeekFont = 3,   // header row of the month grid
  kHolidayFont = 4,     // holidays and substitute holidays
  kSpecialDayFont = 5,  // days with schedule lines
  kRokuyoFont = 6,      // rokuyo names of the month grid
};

// The font set. Every change of a font calls OnChange once (the owning
// calendar redraws).
class TCalExFonts {
 public:
  static constexpr int kCount = 7;

  // Colours black, blue, red, white, red, green, black; Rokuyo 10 points
  // (13 pixels).
  TCalExFonts();
  // Copies fonts and Synchronize, never the OnChange of the source: a copy
  // belongs to no calendar.
  TCalExFonts(const TCalExFonts& other)
      : fonts_(other.fonts_), synchronize_(other.synchronize_) {}
  TCalExFonts& operator=(const TCalExFonts& other) {
    fonts_ = other.fonts_;
    synchronize_ = other.synchronize_;
    Changed();
    return *this;
  }

  const TCalExFont& Font(int index) const { return fonts_.at(index); }
  // With Synchronize off, replaces the font at `index`; with it on, makes
  // all seven fonts equal to `font`.
  void SetFont(int index, const TCalExFont& font);

  const TCalExFont& Weekday() const { return fonts_[kWeekdayFont]; }
  const TCalExFont& Saturday() const { return fonts_[kSaturdayFont]; }
  const TCalExFont& Sunday() const { return fonts_[kSundayFont]; }
  const TCalExFont& DayOfWeek() const { return fonts_[kDayOfWeekFont]; }
  const TCalExFont& Holiday() const { return fonts_[kHolidayFont]; }
  const TCalExFont& SpecialDay() const { return fonts_[kSpecialDayFont]; }
  const TCalExFont& Rokuyo() const { return fonts_[kRokuyoFont]; }
  void SetWeekday(const TCalExFont& f) { SetFont(kWeekdayFont, f); }
  void SetSaturday(const TCalExFont& f) { SetFont(kSaturdayFont, f); }
  void SetSunday(const TCalExFont& f) { SetFont(kSundayFont, f); }
  void SetDayOfWeek(const TCalExFont& f) { SetFont(kDayOfWeekFont, f); }
  void SetHoliday(const TCalExFont& f) { SetFont(kHolidayFont, f); }
  void SetSpecialDay(const TCalExFont& f) { SetFont(kSpecialDayFont, f); }
  void SetRokuyo(const TCalExFont& f) { SetFont(kRokuyoFont, f); }

  bool Synchronize() const { return synchronize_; }
  void SetSynchronize(bool on) { synchronize_ = on; }

  // Copies the seven fonts of `other` (not its Synchronize); one OnChange.
  void Assign(const TCalExFonts& other);

  // Sets face and height of the six day fonts and the header font, and the
  // height of the Rokuyo font, keeping colours: the layout of the client's
  // windows.
  void SetFace(const std::string& name, int32_t height, int32_t rokuyo_height);

  std::function<void()> OnChange;

 private:
  void Changed();

  std::array<TCalExFont, kCount> fonts_;
  bool synchronize_ = false;
};

}  // namespace velta

#endif  // VELTA_CALENDAR_CAL_EX_FONTS_H_
