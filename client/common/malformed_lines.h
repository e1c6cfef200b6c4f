#ifndef VELTA_CLIENT_COMMON_MALFORMED_LINES_H_
#define VELTA_CLIENT_COMMON_MALFORMED_LINES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "calendar/day_line_index.h"
#include "schedule/line_list.h"

namespace velta {

// Lines of a schedule list that can never show on a date: a wrong number of
// fields, or a number field that is not a number (typically a "," inside a
// name or an entry). Empty lines are allowed and not listed.
std::vector<MalformedDayLine> FindMalformedLines(const LineList& lines);

// The message that tells the user which lines are unreadable and why
// (UTF-8). Names at most `max_listed` lines, then how many more there are.
std::string DescribeMalformedLines(const std::vector<MalformedDayLine>& lines,
                                   size_t max_listed = 10);

// Tells about the unreadable lines of a list once per distinct line: every
// broadcast reloads the list, and a bad line that was reported already stays
// quiet whatever else changes around it. A list with a bad line not reported
// before is told again, naming all its bad lines.
class MalformedLineReport {
 public:
  // The message to show for `lines`, or nothing when no bad line is new.
  std::optional<std::string> Check(const LineList& lines);
  // The same for a list whose bad lines are known already.
  std::optional<std::string> Check(const std::vector<MalformedDayLine>& found);

 private:
  std::set<std::string> reported_;
  std::optional<uint64_t> last_digest_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_COMMON_MALFORMED_LINES_H_
