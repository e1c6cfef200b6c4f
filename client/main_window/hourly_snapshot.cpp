/*
 * Reads the local clock and decides on each tick whether the hour's snapshot of the week strip's
 * list is due. It keeps the previous tick and the last hour written, so that a late tick still
 * writes and a second one in the same hour does not.
 */
#include "client/main_window/hourly_snapshot.h"

#include <cstdio>
#include <ctime>
#include <utility>

#include "schedule/file_names.h"

namespace velta {
namespace {

// The time truncated to its hour.
LocalTime HourOf(LocalTime time) {
  time.minute = 0;
  time.second = 0;
  return time;
}

}  // namespace

LocalTime CurrentLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm counts years from 1900 and months from 0, hence the offsets.
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec};
}

std::string FormatClockTime(const LocalTime& time) {
  char text[16];
  // Taking % 100 keeps each field to two digits, so the text fits the buffer.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hour % 100,
                time.minute % 100, time.second % 100);
  return text;
}

HourlySnapshot::HourlySnapshot(std::filesystem::path folder,
                               FileSystem& file_system)
    : folder_(std::move(folder)), file_system_(file_system) {}

std::filesystem::path HourlySnapshot::SnapshotPath() const {
  return folder_ / kSnapshotFileName;
}

bool HourlySnapshot::Tick(const std::function<LineList()>& week_strip_lines) {
  const LocalTime now = Now ? Now() : CurrentLocalTime();
  // now becomes the previous tick before any return, so the next tick compares with this one even
  // when nothing is written.
  const std::optional<LocalTime> previous = std::exchange(previous_tick_, now);
  const LocalTime hour = HourOf(now);
  // HourOf keeps the date, so the same hour on another day counts as a new hour.
  if (last_written_hour_ == hour) return false;

  // Minute 0 and second 0: characters 4 to 8 of "hh:mm:ss" are "00:00".
  const bool on_the_hour = FormatClockTime(now).substr(3) == "00:00";
  // For example, with a previous tick at 10:59:59 and now 11:00:01, the minute is 0 and hour 10
  // differs from 11, so the file is written. A first tick has no previous, so it writes only at
  // exactly minute 0, second 0.
  const bool missed_the_hour =
      now.minute == 0 && previous && HourOf(*previous) != hour;
  if (!on_the_hour && !missed_the_hour) return false;

  SaveLines(SnapshotPath(), week_strip_lines(), file_system_);
  // Set only after SaveLines returns, so a write that raises leaves the hour unwritten.
  last_written_hour_ = hour;
  return true;
}

}  // namespace velta
