#ifndef VELTA_CLIENT_OVERVIEW_MONTH_OVERVIEW_LOGIC_H_
#define VELTA_CLIENT_OVERVIEW_MONTH_OVERVIEW_LOGIC_H_

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "calendar/calendar_ex.h"
#include "calendar/holiday_law.h"
#include "calendar/weekly_calendar.h"
#include "schedule/file_system.h"
#include "schedule/line_list.h"

namespace velta {

// The weekday of the 1st of a month as the first day of a week strip:
// dowSun for a month that begins on a Sunday, and so on. Throws EJuliusError
// only for a year beyond the calendars' range.
TDayOfWeek FirstWeekdayOfMonth(int32_t year, uint8_t month);

// The 13 fixed-date holiday lines of the overview's strips (CP932).
LineList MonthOverviewHolidayList();

// Gives a strip the overview's layout: tooltip colours, all seven fonts
// "ＭＳ Ｐゴシック" at 16 pixels in the overview's colours, the 13-line
// holiday list, the week starting on Sunday.
void ConfigureOverviewStrip(TWeeklyCalendar& strip);

// What the month overview ("月予定一覧") does with its five week strips,
// without a window. The strips, in reading order, start on the 1st, 8th,
// 15th, 22nd and 29th of the month shown; every strip begins its week on
// the weekday of the 1st. A strip whose day the month lacks (the 29th of a
// common February) shows the week of the 1st instead.
//
// The month shown is the overview's own: "前の月へ" and "次の月へ" step from
// it, so a strip the user moved (by a click into the next month, or by the
// keys) never pulls the others out of line.
class MonthOverviewLogic {
 public:
  static constexpr int kStripCount = 5;
  // Strip 1 (WeeklyCalendar5) to strip 5 (WeeklyCalendar4).
  using Strips = std::array<TWeeklyCalendar*, kStripCount>;

  // The strips and `file_system` must outlive this object. `folder` holds
  // "velta.lst".
  MonthOverviewLogic(const Strips& strips, std::filesystem::path folder,
                     FileSystem& file_system = FileSystem::Default());

  // At program start: positions the strips on the month of strip 1's day,
  // then loads their lists. Throws FileError when the list cannot be read
  // (the strips are positioned all the same).
  void Created();
  // Created without loading the lists, for an overview that loads them when
  // it opens.
  void PositionOnFirstStrip();

  // "当月へ", also run at every activation of the window: the lists are
  // loaded, then the strips show today's month. "前の月へ" and "次の月へ":
  // the lists are loaded, then the strips show the month before or after
  // the one shown (December to January of the next year and back). Each
  // throws FileError before anything moves when the list cannot be read,
  // and EJuliusError at the end of the calendars' range.
  void CurrentMonth();
  void PreviousMonth();
  void NextMonth();

  // A broadcast: every strip takes a copy of `lines`; the strips share it.
  void CopyList(const LineList& lines);
  void ShareList(const SharedDayList& lines);
  // The holiday rules of the main window's calendars.
  void SetHolidayLaw(THolidayLaw law);

  int32_t ShownYear() const { return year_; }
  uint8_t ShownMonth() const { return month_; }
  // The year label: strip 2's year.
  int32_t YearLabel() const { return strips_[1]->Year(); }

  // The day of the note a double-click on `strip` opens: the strip's
  // current day, which the press has just selected.
  CivilDate NoteDay(int strip) const;

 private:
  void LoadLists();
  void StepMonth(int step);
  void Position(int32_t year, uint8_t month);

  Strips strips_;
  std::filesystem::path folder_;
  FileSystem& file_system_;
  int32_t year_ = 0;
  uint8_t month_ = 1;
  // The last list read from "velta.lst"; it keeps the bytes it was made of.
  SharedDayList loaded_list_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_OVERVIEW_MONTH_OVERVIEW_LOGIC_H_
