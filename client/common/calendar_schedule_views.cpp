/*
 * Forwards each ScheduleViews call to the month, week or day calendar control that the view
 * selects, and sets the holiday law on all three together. Appends to the special-day list are
 * remembered through weak pointers. The same line appended to several views that showed one list
 * then leaves them sharing the appended result, instead of each view growing its own copy. The two
 * holiday-list builders turn fixed UTF-8 lines into CP932 file lines.
 */
#include "client/common/calendar_schedule_views.h"

#include <initializer_list>
#include <utility>

#include "client/common/field_text.h"

namespace velta {
namespace {

// Each line goes through ToFileText in the given order, so a character CP932 cannot hold throws
// EncodingError from here.
LineList FileLines(std::initializer_list<const char*> utf8_lines) {
  LineList lines;
  for (const char* line : utf8_lines) lines.push_back(ToFileText(line));
  return lines;
}

}  // namespace

CalendarScheduleViews::CalendarScheduleViews(TMonthlyCalendar& month,
                                             TWeeklyCalendar& week,
                                             TDailyCalendar& day)
    : month_(month), week_(week), day_(day) {}

// Every view other than kMonth and kWeek, kDay included, falls through to the day control.
TCustomCalendarEx& CalendarScheduleViews::Get(ScheduleView view) const {
  switch (view) {
    case ScheduleView::kMonth:
      return month_;
    case ScheduleView::kWeek:
      return week_;
    case ScheduleView::kDay:
      break;
  }
  return day_;
}

const LineList& CalendarScheduleViews::SpecialDayList(ScheduleView view) const {
  return Get(view).SpecialDayList();
}

void CalendarScheduleViews::SetSpecialDayList(ScheduleView view,
                                              LineList lines) {
  Get(view).SetSpecialDayList(std::move(lines));
}

void CalendarScheduleViews::AppendSpecialDayLine(ScheduleView view,
                                                 std::string line) {
  TCustomCalendarEx& calendar = Get(view);
  // This is the list the control shows now. Comparing its address with the remembered source tells
  // whether this view still shows the list that the previous append grew.
  const SharedDayList& current = calendar.SharedSpecialDayList();
  // The size tells a list grown in place since from the one that was
  // grown.
  if (line == appended_line_ && current.get() == appended_to_.lock().get() &&
      current->size() == appended_size_) {
    // The result is reused only while some view still holds it; once every holder has let it go,
    // the lock fails and the line is appended anew. Example: month and week share list L of 5
    // lines. Appending X to month records L, 5, X and the grown list R. Appending X to week then
    // finds L still at size 5 and takes R.
    if (SharedDayList result = appended_result_.lock()) {
      calendar.SetSharedSpecialDayList(std::move(result));
      return;
    }
  }
  // The source, its size and the line are recorded before the append, because the control may
  // replace its list or grow it in place.
  appended_to_ = current;
  appended_size_ = current->size();
  appended_line_ = line;
  calendar.AppendSpecialDayLine(std::move(line));
  // This is taken after the append so that it points at the list the control shows now.
  appended_result_ = calendar.SharedSpecialDayList();
}

void CalendarScheduleViews::SetSharedSpecialDayList(
    ScheduleView view, const SharedDayList& lines) {
  Get(view).SetSharedSpecialDayList(lines);
}

const LineList& CalendarScheduleViews::HolidayList(ScheduleView view) const {
  return Get(view).HolidayList();
}

void CalendarScheduleViews::SetHolidayList(ScheduleView view, LineList lines) {
  Get(view).SetHolidayList(std::move(lines));
}

// The law has no view argument, so all three controls take it at once.
void CalendarScheduleViews::SetHolidayLaw(THolidayLaw law) {
  month_.SetHolidayLaw(law);
  week_.SetHolidayLaw(law);
  day_.SetHolidayLaw(law);
}

int32_t CalendarScheduleViews::JuliusDay(ScheduleView view) const {
  return Get(view).JuliusDay();
}

void CalendarScheduleViews::SetDate(ScheduleView view, int32_t year,
                                    uint8_t month, uint8_t day) {
  Get(view).SetDate(year, month, day);
}

void CalendarScheduleViews::GoToday(ScheduleView view) { Get(view).GoToday(); }

// Fifteen lines, two holidays of which take two lines each with extra number fields; the week
// strip's list holds those holidays once each as plain month,day,name lines.
LineList MonthViewHolidayList() {
  return FileLines({"1,1,元旦", "1999,1,1,15,成人の日", "2000,2,1,2,2,成人の日",
                    "2,11,建国の日", "4,29,みどりの日", "5,3,憲法記念日",
                    "5,4,国民の休日", "5,5,こどもの日", "7,20,海の日",
                    "9,15,敬老の日", "1999,1,10,10,体育の日",
                    "2000,2,10,2,2,体育の日", "11,3,文化の日",
                    "11,23,勤労感謝の日", "12,23,天皇誕生日"});
}

LineList WeekStripHolidayList() {
  return FileLines({"1,1,元旦", "1,15,成人の日", "2,11,建国の日",
                    "4,29,みどりの日", "5,3,憲法記念日", "5,4,国民の休日",
                    "5,5,こどもの日", "7,20,海の日", "9,15,敬老の日",
                    "10,10,体育の日", "11,3,文化の日", "11,23,勤労感謝の日",
                    "12,23,天皇誕生日"});
}

}  // namespace velta
