#ifndef VELTA_CLIENT_COMMON_SCHEDULE_VIEWS_H_
#define VELTA_CLIENT_COMMON_SCHEDULE_VIEWS_H_

#include <cstdint>
#include <string>

#include "calendar/holiday_law.h"
#include "calendar/indexed_day_list.h"
#include "calendar/julius.h"
#include "schedule/line_list.h"

namespace velta {

// The main window's three calendar views.
enum class ScheduleView {
  kMonth,  // MonthlyCalendar1: loaded on a broadcast, source of the copies
  kWeek,   // WeeklyCalendar1: the working copy (backup, save, snapshot)
  kDay,    // DailyCalendar1: the list proposed to the server
};

// The three views as the main window's logic sees them: each holds its own
// copy of the schedule lines and of the holiday lines, and its current day.
// The program implements this over the calendar controls, tests over plain
// values.
class ScheduleViews {
 public:
  virtual ~ScheduleViews() = default;

  virtual const LineList& SpecialDayList(ScheduleView view) const = 0;
  // Replaces the view's schedule lines; the view redraws.
  virtual void SetSpecialDayList(ScheduleView view, LineList lines) = 0;
  virtual void AppendSpecialDayLine(ScheduleView view, std::string line) = 0;
  // The same lines without a copy where the views can share them.
  virtual void SetSharedSpecialDayList(ScheduleView view,
                                       const SharedDayList& lines) {
    SetSpecialDayList(view, lines->lines());
  }

  virtual const LineList& HolidayList(ScheduleView view) const = 0;
  virtual void SetHolidayList(ScheduleView view, LineList lines) = 0;

  // The holiday law of all three views.
  virtual void SetHolidayLaw(THolidayLaw law) = 0;

  virtual int32_t JuliusDay(ScheduleView view) const = 0;
  CivilDate Date(ScheduleView view) const {
    return JuliusToDate(JuliusDay(view));
  }
  // Moves the view to DateToJulius(year, month, day) (day 0 and days past
  // the month's end roll over). A view that really moves raises its day
  // change, which the window passes to MainWindowLogic::HandleDayChange.
  // Throws EJuliusError for the days missing in October 1582.
  virtual void SetDate(ScheduleView view, int32_t year, uint8_t month,
                       uint8_t day) = 0;
  // Moves the view to today, with the same day change.
  virtual void GoToday(ScheduleView view) = 0;
};

}  // namespace velta

#endif  // VELTA_CLIENT_COMMON_SCHEDULE_VIEWS_H_
