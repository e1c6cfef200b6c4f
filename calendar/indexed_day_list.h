#ifndef VELTA_CALENDAR_INDEXED_DAY_LIST_H_
#define VELTA_CALENDAR_INDEXED_DAY_LIST_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/day_line_index.h"

namespace velta {

// A day-line list with its day index, built once per content. Calendars
// that show the same list share one object through SharedDayList instead of
// each keeping a copy and an index of its own.
//
// A list may stand on a shared base list: it shows the base's lines followed
// by its own, and indexes only its own. That is how a line is added to a
// list others still show, without copying the base. Not thread-safe: the
// whole line list of such a list is put together on first request.
class IndexedDayList {
 public:
  IndexedDayList() = default;
  explicit IndexedDayList(LineList lines) : lines_(std::move(lines)) {
    index_.Build(lines_);
  }
  IndexedDayList(const IndexedDayList& other);
  IndexedDayList& operator=(const IndexedDayList&) = delete;

  // The lines of a list text (CP932): cut at CR LF, CR or LF, the last line
  // kept when it has no line end, and indexed. The list keeps the text and
  // makes the lines strings only when lines() is asked for.
  static std::shared_ptr<IndexedDayList> FromText(std::string text);
  // The text the list was made from while the list still is that text;
  // null otherwise.
  const std::string* SourceText() const;

  // `list` followed by `line`: shares `list`'s lines instead of copying
  // them.
  static std::shared_ptr<IndexedDayList> Extended(
      const std::shared_ptr<const IndexedDayList>& list, std::string line);

  // All lines in order.
  const LineList& lines() const;
  size_t size() const { return base_size() + own_size(); }

  // Whether a line matches the date.
  bool AnyMatch(int32_t year, uint8_t month, uint8_t day) const;
  // Appends the texts (the bytes after the last comma) of the lines that
  // match the date, in list order; they point into this list.
  void AppendTexts(int32_t year, uint8_t month, uint8_t day,
                   std::vector<std::string_view>& texts) const;
  // Lines that can never match, empty lines left out.
  std::vector<MalformedDayLine> Malformed() const;

  // Adds one line at the end; the index takes the line without a rebuild.
  void Append(std::string line);

 private:
  size_t base_size() const { return base_ ? base_->size() : 0; }
  size_t own_size() const {
    return from_text_ ? text_lines_.size() : lines_.size();
  }
  std::string_view OwnLine(size_t position) const {
    return from_text_ ? text_lines_[position] : lines_[position];
  }
  // The own lines as strings (made from the text on first request).
  const LineList& OwnLines() const;

  // Lines before the own ones, never standing on a base themselves.
  std::shared_ptr<const IndexedDayList> base_;
  // A list made from a text: its own lines point into text_; lines_ is
  // filled from them when asked for. Otherwise lines_ are the own lines.
  bool from_text_ = false;
  std::string text_;
  std::vector<std::string_view> text_lines_;
  mutable LineList lines_;
  DayLineIndex index_;  // of the own lines
  // base_'s lines and lines_ together, once asked for.
  mutable std::unique_ptr<LineList> whole_;
};

// A list that no holder changes any more. Holders that want to append
// extend it instead unless they hold the only reference (see DayRules).
using SharedDayList = std::shared_ptr<const IndexedDayList>;

inline SharedDayList MakeSharedDayList(LineList lines) {
  return std::make_shared<IndexedDayList>(std::move(lines));
}

}  // namespace velta

#endif  // VELTA_CALENDAR_INDEXED_DAY_LIST_H_
