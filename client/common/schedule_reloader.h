#ifndef VELTA_CLIENT_COMMON_SCHEDULE_RELOADER_H_
#define VELTA_CLIENT_COMMON_SCHEDULE_RELOADER_H_

#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "client/common/malformed_lines.h"
#include "client/common/schedule_views.h"
#include "schedule/file_system.h"
#include "schedule/line_list.h"

namespace velta {

// Loads and copies the main window's lists on each event, in the order the
// window relies on; views that get the same lines share one list. Every load
// reads "velta.lst" of the working folder once;
// when it fails the FileError propagates (the caller's error guard shows it)
// and no view changes.
//
// Whenever lines come in from a file, their unreadable lines are reported
// through OnMalformedLines once per content.
class ScheduleReloader {
 public:
  // `views` and `file_system` must outlive this object.
  ScheduleReloader(ScheduleViews& views, std::filesystem::path folder,
                   FileSystem& file_system = FileSystem::Default());

  // Starts reading and indexing "velta.lst" on another thread while the
  // window builds its widgets, or takes `ahead`, the same started earlier
  // (ReadListAhead); the next load takes that list instead of reading the
  // file again. A failure there is the next load's failure.
  void Prefetch(std::shared_future<SharedDayList> ahead = {});

  // Main window created: the month view and the week strip load the list;
  // the week strip takes the month view's holiday lines; the month view
  // moves to today.
  void WindowCreated();
  // Connection established: the three views load the list; the day view and
  // then the week strip take the month view's holiday lines.
  void Connected();
  // Broadcast received: the month view loads the list; the week strip and
  // the day view take a copy of it, then OnListCopied hands it on (the
  // month overview's strips, the modification dialog's full list).
  void BroadcastReceived();
  // Window restored from the tray: the three views load the list.
  void TrayRestored();
  // After a month deletion: the week strip, the month view and the day view
  // load the list.
  void MaintenanceDone();
  // After the sort command: the week strip alone loads the list.
  void ReloadWeekStrip();
  // A list opened from another file becomes the lists of the day view, the
  // week strip and the month view.
  void ShowOpenedLines(const LineList& lines);

  // Whether the last load of "velta.lst" failed: the views may then hold
  // nothing or an old list, which must not be proposed to anybody.
  bool LoadFailed() const { return load_failed_; }

  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path ListPath() const;
  std::filesystem::path ProposedListPath() const;

  // Receives the month view's list after each broadcast.
  std::function<void(const LineList& lines)> OnListCopied;
  // Receives the message about unreadable lines (UTF-8).
  std::function<void(const std::string& message)> OnMalformedLines;

 private:
  // "velta.lst" as one list the views share. The file is read every time;
  // when its bytes are those of the last load, the last list is used again
  // without splitting and indexing it anew.
  SharedDayList LoadList();
  void Report(const LineList& lines);

  ScheduleViews& views_;
  std::filesystem::path folder_;
  FileSystem& file_system_;
  MalformedLineReport report_;
  bool load_failed_ = false;
  SharedDayList loaded_list_;
  std::shared_future<SharedDayList> prefetched_;
};

// Reads and indexes "velta.lst" of `folder` on a thread of its own, started
// now; the program starts it before anything else, for the main window's
// first load (ScheduleReloader::Prefetch). Invalid when no thread is to be
// had. `file_system` must outlive the read.
std::shared_future<SharedDayList> ReadListAhead(
    const std::filesystem::path& folder,
    FileSystem& file_system = FileSystem::Default());

// Refusal of a change while the list could not be loaded (UTF-8).
inline constexpr char kListNotLoadedMessage[] =
    "予定表（velta.lst）を読み込めなかったため、変更を送れません。\n"
    "予定表を読み込めるようになってから、もう一度やり直してください。";

}  // namespace velta

#endif  // VELTA_CLIENT_COMMON_SCHEDULE_RELOADER_H_
