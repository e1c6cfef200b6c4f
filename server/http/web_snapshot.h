#ifndef VELTA_SERVER_HTTP_WEB_SNAPSHOT_H_
#define VELTA_SERVER_HTTP_WEB_SNAPSHOT_H_

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/change_history.h"
#include "schedule/line_list.h"

namespace velta::http {

// Asks for the entries of every member where a member index is taken.
inline constexpr int kAllMembers = -2;

// One schedule line of the published list, decoded for the web (UTF-8).
struct WebEntry {
  int month = 0;      // 1..12
  int day = 0;        // 1..31
  std::string entry;  // the third field: member name and text
  int member = -1;    // index into WebSnapshot::members; -1 for none
  std::string text;   // the entry without the member name
  std::string id;     // EntryId of its line: names it for a change or delete
};

// The id of an entry on the web: the hexadecimal digits of its line's
// CP932 bytes. Equal lines have one id; a change or a delete takes the
// first of them, as the desktop's 修正画面 does.
std::string EntryId(std::string_view line);
// The line an id names; nothing for an id that is no such text.
std::optional<std::string> LineOfEntryId(std::string_view id);

// What the HTTP side shows: the published list and the members at one
// publish. Built on the event loop, then only read, by any thread.
struct WebSnapshot {
  std::vector<WebEntry> entries;     // in list order
  std::vector<std::string> members;  // user.dat order, UTF-8, no empties
  std::time_t published = 0;         // when this list was published
  // Changes with every snapshot, also across restarts of the program.
  std::string id;
  // The newest changes of the journal, newest first; empty without one.
  std::shared_ptr<const std::vector<ChangeRecord>> recent;

  // Entries of month/day (indexes into `entries`, list order).
  const std::vector<int>& EntriesOn(int month, int day) const {
    return by_day_[static_cast<std::size_t>(month * 32 + day)];
  }
  // The index of member `name`, or -1.
  int MemberIndex(std::string_view name) const;

  std::array<std::vector<int>, 13 * 32> by_day_;
};

// Reads the CP932 list and member names. Only lines of exactly three fields
// with a month 1..12 and a day 1..31 are entries; other lines (nth-weekday
// and year-limited lines a list file may hold, malformed lines) are left
// out. An entry belongs to the member whose name it starts with, the
// longest such name.
std::shared_ptr<const WebSnapshot> BuildSnapshot(const LineList& lines,
                                                 const LineList& member_names,
                                                 std::time_t published,
                                                 std::string id);

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_WEB_SNAPSHOT_H_
