/*
 * Loads "velta.lst" through the given FileSystem and hands the lines to the month, week and day
 * views. Each event sets its own set of views: window creation leaves the day view alone, and the
 * week strip can reload alone. LoadList records whether the last load threw and passes good loads
 * to Report, which calls OnMalformedLines when report_.Check finds a problem.
 */
#include "client/schedule_reloader.h"

#include <utility>

#include "schedule/file_names.h"

namespace velta {

using enum ScheduleView;

ScheduleReloader::ScheduleReloader(ScheduleViews& views,
                                   std::filesystem::path folder,
                                   FileSystem& file_system)
    : views_(views), folder_(std::move(folder)), file_system_(file_system) {}

std::filesystem::path ScheduleReloader::ListPath() const {
  return folder_ / kListFileName;
}

std::filesystem::path ScheduleReloader::ProposedListPath() const {
  return folder_ / kProposedListFileName;
}

LineList ScheduleReloader::LoadList() {
  LineList lines;
  try {
    // On a throw load_failed_ is set and the exception passes on; the views keep their old lists.
    lines = LoadLines(ListPath(), file_system_);
  } catch (...) {
    load_failed_ = true;
    throw;
  }
  load_failed_ = false;
  Report(lines);
  return lines;
}

void ScheduleReloader::Report(const LineList& lines) {
  if (const auto message = report_.Check(lines); message && OnMalformedLines) {
    OnMalformedLines(*message);
  }
}

void ScheduleReloader::WindowCreated() {
  const LineList lines = LoadList();
  // Only the month and week views are filled here; the week view takes the month view's holidays,
  // and the month view then moves to today.
  views_.SetSpecialDayList(kMonth, lines);
  views_.SetSpecialDayList(kWeek, lines);
  views_.SetHolidayList(kWeek, views_.HolidayList(kMonth));
  views_.GoToday(kMonth);
}

void ScheduleReloader::Connected() {
  const LineList lines = LoadList();
  views_.SetSpecialDayList(kMonth, lines);
  views_.SetSpecialDayList(kWeek, lines);
  views_.SetSpecialDayList(kDay, lines);
  views_.SetHolidayList(kDay, views_.HolidayList(kMonth));
  views_.SetHolidayList(kWeek, views_.HolidayList(kMonth));
}

void ScheduleReloader::BroadcastReceived() {
  // The week and day views copy the month view's stored list, and OnListCopied gets that same
  // copy.
  views_.SetSpecialDayList(kMonth, LoadList());
  const LineList& lines = views_.SpecialDayList(kMonth);
  views_.SetSpecialDayList(kWeek, lines);
  views_.SetSpecialDayList(kDay, lines);
  if (OnListCopied) OnListCopied(lines);
}

void ScheduleReloader::TrayRestored() {
  const LineList lines = LoadList();
  views_.SetSpecialDayList(kMonth, lines);
  views_.SetSpecialDayList(kWeek, lines);
  views_.SetSpecialDayList(kDay, lines);
}

void ScheduleReloader::MaintenanceDone() {
  const LineList lines = LoadList();
  views_.SetSpecialDayList(kWeek, lines);
  views_.SetSpecialDayList(kMonth, lines);
  views_.SetSpecialDayList(kDay, lines);
}

void ScheduleReloader::ReloadWeekStrip() {
  views_.SetSpecialDayList(kWeek, LoadList());
}

void ScheduleReloader::ShowOpenedLines(const LineList& lines) {
  // The lines do not come from the file, so they are checked but load_failed_ is left as it is.
  Report(lines);
  views_.SetSpecialDayList(kDay, lines);
  views_.SetSpecialDayList(kWeek, lines);
  views_.SetSpecialDayList(kMonth, lines);
}

}  // namespace velta
