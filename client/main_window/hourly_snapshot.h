#ifndef VELTA_CLIENT_MAIN_WINDOW_HOURLY_SNAPSHOT_H_
#define VELTA_CLIENT_MAIN_WINDOW_HOURLY_SNAPSHOT_H_

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "schedule/file_system.h"
#include "schedule/line_list.h"

namespace velta {

// A local date and time of day, to the second.
struct LocalTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// The system's local time now.
LocalTime CurrentLocalTime();

// "hh:mm:ss" with two digits each.
std::string FormatClockTime(const LocalTime& time);

// The client's hourly snapshot: the week strip's list written to
// "velta.tim" at minute 0, second 0 of every hour.
//
// The window's timer calls Tick once a second. A tick that lands on
// hh:00:00 writes the snapshot. A timer runs late now and then, so a tick
// early in a new hour whose previous tick lay in the hour before writes it
// too; within one hour the file is written at most once.
class HourlySnapshot {
 public:
  // `file_system` must outlive this object.
  HourlySnapshot(std::filesystem::path folder,
                 FileSystem& file_system = FileSystem::Default());

  // The clock; the system's local time unless bound (tests step their own).
  std::function<LocalTime()> Now;

  // One timer tick. `week_strip_lines` gives the list to write; it is asked
  // only when the snapshot is due. Returns whether the file was written;
  // a failed write raises FileError (and is tried again on the next tick
  // of the same minute).
  bool Tick(const std::function<LineList()>& week_strip_lines);

  std::filesystem::path SnapshotPath() const;

 private:
  std::filesystem::path folder_;
  FileSystem& file_system_;
  std::optional<LocalTime> previous_tick_;
  std::optional<LocalTime> last_written_hour_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_MAIN_WINDOW_HOURLY_SNAPSHOT_H_
