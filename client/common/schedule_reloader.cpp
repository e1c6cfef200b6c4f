/*
 * Loads the shared schedule list file and hands the result to the month, week and day views as one
 * shared list, so each event handler shows them the same object. A read can start ahead on another
 * thread through Prefetch, and the next LoadList takes it once. LoadList keeps the last loaded
 * list and swaps in a new one only when the text differs, so malformed lines are checked only for
 * new text. The event methods differ in which views they update and whether they copy the month
 * view's holidays.
 */
#include "client/common/schedule_reloader.h"

#include <system_error>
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

// When std::async cannot start a thread it throws std::system_error, and the empty future returned
// then makes LoadList read the file synchronously.
std::shared_future<SharedDayList> ReadListAhead(
    const std::filesystem::path& folder, FileSystem& file_system) {
  try {
    return std::async(
               std::launch::async,
               [&file_system,
                path = folder / kListFileName]() -> SharedDayList {
                 // The task holds file_system by reference, so the file system must outlive it.
                 return IndexedDayList::FromText(file_system.ReadFile(path));
               })
        .share();
  } catch (const std::system_error&) {
    // No thread to spare: the load reads the file itself.
    return {};
  }
}

// A caller's valid future is kept; otherwise this starts its own read.
void ScheduleReloader::Prefetch(std::shared_future<SharedDayList> ahead) {
  prefetched_ =
      ahead.valid() ? std::move(ahead) : ReadListAhead(folder_, file_system_);
}

SharedDayList ScheduleReloader::LoadList() {
  SharedDayList read;  // read and indexed by Prefetch
  std::string text;
  try {
    if (prefetched_.valid()) {
      // Taken once: later loads read the file again.
      read = std::exchange(prefetched_, {}).get();
    } else {
      text = file_system_.ReadFile(ListPath());
    }
  } catch (...) {
    // The flag is set before rethrowing so that a failed read stays recorded until the next
    // successful one clears it.
    load_failed_ = true;
    throw;
  }
  load_failed_ = false;
  // The kept list's text is compared, not its address, so an unchanged file keeps the same list
  // object and the views receive the list they already show.
  const std::string* loaded =
      loaded_list_ ? loaded_list_->SourceText() : nullptr;
  const std::string& now = read ? *read->SourceText() : text;
  // With no earlier list, or with changed text, the fresh list replaces the kept one; either way
  // the kept list is returned.
  if (loaded == nullptr || now != *loaded) {
    loaded_list_ =
        read ? std::move(read) : IndexedDayList::FromText(std::move(text));
    // The index knows the bad lines; a list loaded again has told its own
    // already.
    if (const auto message = report_.Check(loaded_list_->Malformed());
        message && OnMalformedLines) {
      OnMalformedLines(*message);
    }
  }
  return loaded_list_;
}

void ScheduleReloader::Report(const LineList& lines) {
  if (const auto message = report_.Check(lines); message && OnMalformedLines) {
    OnMalformedLines(*message);
  }
}

void ScheduleReloader::WindowCreated() {
  const SharedDayList lines = LoadList();
  views_.SetSharedSpecialDayList(kMonth, lines);
  views_.SetSharedSpecialDayList(kWeek, lines);
  // The week view copies the month view's holidays here; the day view gets them in Connected.
  views_.SetHolidayList(kWeek, views_.HolidayList(kMonth));
  views_.GoToday(kMonth);
}

void ScheduleReloader::Connected() {
  const SharedDayList lines = LoadList();
  views_.SetSharedSpecialDayList(kMonth, lines);
  views_.SetSharedSpecialDayList(kWeek, lines);
  views_.SetSharedSpecialDayList(kDay, lines);
  views_.SetHolidayList(kDay, views_.HolidayList(kMonth));
  views_.SetHolidayList(kWeek, views_.HolidayList(kMonth));
}

void ScheduleReloader::BroadcastReceived() {
  const SharedDayList lines = LoadList();
  views_.SetSharedSpecialDayList(kMonth, lines);
  views_.SetSharedSpecialDayList(kWeek, lines);
  views_.SetSharedSpecialDayList(kDay, lines);
  // The plain lines are handed on only after all three views have taken the new list.
  if (OnListCopied) OnListCopied(lines->lines());
}

void ScheduleReloader::TrayRestored() {
  const SharedDayList lines = LoadList();
  views_.SetSharedSpecialDayList(kMonth, lines);
  views_.SetSharedSpecialDayList(kWeek, lines);
  views_.SetSharedSpecialDayList(kDay, lines);
}

void ScheduleReloader::MaintenanceDone() {
  const SharedDayList lines = LoadList();
  views_.SetSharedSpecialDayList(kWeek, lines);
  views_.SetSharedSpecialDayList(kMonth, lines);
  views_.SetSharedSpecialDayList(kDay, lines);
}

void ScheduleReloader::ReloadWeekStrip() {
  views_.SetSharedSpecialDayList(kWeek, LoadList());
}

// Lines already in memory skip the file: they are checked for bad lines by text, made into one
// shared list and given to all three views.
void ScheduleReloader::ShowOpenedLines(const LineList& lines) {
  Report(lines);
  const SharedDayList shared = MakeSharedDayList(lines);
  views_.SetSharedSpecialDayList(kDay, shared);
  views_.SetSharedSpecialDayList(kWeek, shared);
  views_.SetSharedSpecialDayList(kMonth, shared);
}

}  // namespace velta
