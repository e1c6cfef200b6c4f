#ifndef VELTA_SCHEDULE_SCHEDULE_LINE_H_
#define VELTA_SCHEDULE_SCHEDULE_LINE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/line_list.h"

namespace velta {

// One line of "velta.lst" in its three-field form: month "," day ","
// member name directly followed by the entry text ("5,3,山田午前半休").
struct ScheduleEntry {
  int month = 0;
  int day = 0;
  std::string text;  // field 3: member name and entry text, CP932

  bool operator==(const ScheduleEntry&) const = default;
};

// The line for an entry, month and day without leading zeros. "member" and
// "text" must hold no "," and no line end (see IsFieldText).
std::string MakeScheduleLine(int month, int day, std::string_view member,
                             std::string_view text);

// Whether a text can stand in field 3 of a line without changing the line's
// meaning: it holds no "," (a field separator) and no CR or LF (a line end).
bool IsFieldText(std::string_view text);

// Reads a line with exactly three fields whose first two are decimal
// integers (leading zeros accepted: "05,03,x" is May 3). Any other line,
// including the empty line and lines of other field counts, gives nothing.
std::optional<ScheduleEntry> ParseScheduleLine(std::string_view line);

// Field 3 of every three-field line of "lines" that names this month and
// day, in list order.
std::vector<std::string> ScheduleEntriesOf(const LineList& lines, int month,
                                           int day);

}  // namespace velta

#endif  // VELTA_SCHEDULE_SCHEDULE_LINE_H_
