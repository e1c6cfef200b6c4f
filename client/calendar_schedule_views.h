#ifndef VELTA_CLIENT_CALENDAR_SCHEDULE_VIEWS_H_
#define VELTA_CLIENT_CALENDAR_SCHEDULE_VIEWS_H_

#include "calendar/daily_calendar.h"
#include "calendar/monthly_calendar.h"
#include "calendar/weekly_calendar.h"
#include "client/schedule_views.h"

namespace velta {

// ScheduleViews over the calendar controls' logic. The controls raise their
// own day changes; the window binds those to the day-change handler.
class CalendarScheduleViews : public ScheduleViews {
 public:
  // The three controls must outlive this object.
  CalendarScheduleViews(TMonthlyCalendar& month, TWeeklyCalendar& week,
                        TDailyCalendar& day);

  const LineList& SpecialDayList(ScheduleView view) const override;
  void SetSpecialDayList(ScheduleView view, LineList lines) override;
  void AppendSpecialDayLine(ScheduleView view, std::string line) override;
  const LineList& HolidayList(ScheduleView view) const override;
  void SetHolidayList(ScheduleView view, LineList lines) override;
  void SetHolidayLaw(THolidayLaw law) override;
  int32_t JuliusDay(ScheduleView view) const override;
  void SetDate(ScheduleView view, int32_t year, uint8_t month,
               uint8_t day) override;
  void GoToday(ScheduleView view) override;

 private:
  TCustomCalendarEx& Get(ScheduleView view) const;

  TMonthlyCalendar& month_;
  TWeeklyCalendar& week_;
  TDailyCalendar& day_;
};

// The holiday lines of the main window's layout (CP932): the month view's
// 15 lines, and the 13 lines of the week strip, the day view and the month
// overview's strips.
LineList MonthViewHolidayList();
LineList WeekStripHolidayList();

}  // namespace velta

#endif  // VELTA_CLIENT_CALENDAR_SCHEDULE_VIEWS_H_
