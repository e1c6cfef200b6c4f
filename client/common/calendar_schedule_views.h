#ifndef VELTA_CLIENT_COMMON_CALENDAR_SCHEDULE_VIEWS_H_
#define VELTA_CLIENT_COMMON_CALENDAR_SCHEDULE_VIEWS_H_

#include <memory>
#include <string>

#include "calendar/daily_calendar.h"
#include "calendar/monthly_calendar.h"
#include "calendar/weekly_calendar.h"
#include "client/common/schedule_views.h"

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
  // A line appended to several views that showed one list leaves them
  // sharing one list again: the first append copies (or grows) the list,
  // the others take its result.
  void AppendSpecialDayLine(ScheduleView view, std::string line) override;
  void SetSharedSpecialDayList(ScheduleView view,
                               const SharedDayList& lines) override;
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
  // The last append: which list it grew, by what line, into which list.
  // Weak, so that no list outlives its views for it.
  std::weak_ptr<const IndexedDayList> appended_to_;
  size_t appended_size_ = 0;
  std::string appended_line_;
  std::weak_ptr<const IndexedDayList> appended_result_;
};

// The holiday lines of the main window's layout (CP932): the month view's
// 15 lines, and the 13 lines of the week strip, the day view and the month
// overview's strips.
LineList MonthViewHolidayList();
LineList WeekStripHolidayList();

}  // namespace velta

#endif  // VELTA_CLIENT_COMMON_CALENDAR_SCHEDULE_VIEWS_H_
