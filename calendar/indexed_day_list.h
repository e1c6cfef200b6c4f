#ifndef VELTA_CALENDAR_INDEXED_DAY_LIST_H_
#define VELTA_CALENDAR_INDEXED_DAY_LIST_H_

#include <memory>
#include <string>

#include "calendar/day_line_index.h"

namespace velta {

// A day-line list with its day index, built once per content. Calendars
// that show the same list share one object through SharedDayList instead of
// each keeping a copy and an index of its own.
class IndexedDayList {
 public:
  IndexedDayList() = default;
  explicit IndexedDayList(LineList lines) : lines_(std::move(lines)) {
    index_.Build(lines_);
  }

  const LineList& lines() const { return lines_; }
  const DayLineIndex& index() const { return index_; }

  // Adds one line at the end; the index takes the line without a rebuild.
  void Append(std::string line) {
    lines_.push_back(std::move(line));
    index_.Append(lines_.back());
  }

 private:
  LineList lines_;
  DayLineIndex index_;
};

// A list that no holder changes any more. Holders that want to append copy
// it first unless they hold the only reference (see DayRules).
using SharedDayList = std::shared_ptr<const IndexedDayList>;

inline SharedDayList MakeSharedDayList(LineList lines) {
  return std::make_shared<IndexedDayList>(std::move(lines));
}

}  // namespace velta

#endif  // VELTA_CALENDAR_INDEXED_DAY_LIST_H_
