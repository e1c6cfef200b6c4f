// The day view: the current day alone.
#ifndef VELTA_CALENDAR_DAILY_CALENDAR_H_
#define VELTA_CALENDAR_DAILY_CALENDAR_H_

#include <cstdint>
#include <string>

#include "calendar/calendar_ex.h"

namespace velta {

// The current day alone: a title band with the full date, the day number in
// large type in its class colour, and a band with the day's texts.
class TDailyCalendar : public TCustomCalendarEx {
 public:
  TDailyCalendar() = default;

  // The three bands at the current client size.
  TRect TitleRect() const;
  TRect NumberRect() const;
  TRect TextRect() const;
  // "1998年11月18日 (水)" (UTF-8).
  std::string Title() const;

  // Up/Down move by a day.
  bool KeyDown(TCalKey key) override;

 protected:
  void DrawCells(DrawList& list) const override;
};

}  // namespace velta

#endif  // VELTA_CALENDAR_DAILY_CALENDAR_H_
