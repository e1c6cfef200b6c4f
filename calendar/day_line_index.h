// A parsed, indexed copy of one day-line list.
#ifndef VELTA_CALENDAR_DAY_LINE_INDEX_H_
#define VELTA_CALENDAR_DAY_LINE_INDEX_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calendar/day_line.h"

namespace velta {

// A line that can never match a date, for telling the user.
struct MalformedDayLine {
  size_t line_number;  // 1-based position in the list
  std::string line;    // CP932
  DayLineProblem problem;
};

// Finds the lines of a list that match a date without scanning the others:
// fixed-date lines are indexed by (month, day), nth-weekday lines by month.
// Holds no reference to the list; Build it again after every change.
class DayLineIndex {
 public:
  void Build(const LineList& lines);
  void Build(const std::vector<std::string_view>& lines);
  // Takes one more line at the end of the list the index was built for,
  // without parsing the others again.
  void Append(const std::string& line);

  // Appends to `out`, in list order, the positions of the lines that match
  // (year, month, day).
  void Matches(int32_t year, uint8_t month, uint8_t day,
               std::vector<uint32_t>& out) const;

  bool AnyMatch(int32_t year, uint8_t month, uint8_t day) const;

  size_t size() const { return text_offsets_.size(); }

  // Byte offset of the text of the line at `position`.
  uint32_t TextOffset(uint32_t position) const {
    return text_offsets_[position];
  }

  // Lines that can never match, empty lines left out.
  std::vector<MalformedDayLine> Malformed(const LineList& lines) const;
  std::vector<MalformedDayLine> Malformed(
      const std::vector<std::string_view>& lines) const;

 private:
  // A line filed under `key`. Within a key, entries are in list order.
  struct Entry {
    uint32_t key;
    uint32_t position;
  };
  // A line whose match takes more than its month and day (a year condition
  // or an nth weekday) keeps its parse; there are few of them in a list.
  struct ConditionalEntry {
    uint32_t key;
    uint32_t position;
    ParsedDayLine line;
  };

  static uint32_t FixedKey(uint8_t month, uint8_t day) {
    return uint32_t{month} << 8 | day;
  }
  template <typename Lines>
  void BuildFrom(const Lines& lines);
  template <typename Lines>
  std::vector<MalformedDayLine> MalformedOf(const Lines& lines) const;
  // Sorts by key, keeping the order of equal keys.
  template <typename E>
  static void SortByKey(std::vector<E>& entries);
  // The entries of `key`.
  template <typename E>
  static std::pair<typename std::vector<E>::const_iterator,
                   typename std::vector<E>::const_iterator>
  Range(const std::vector<E>& entries, uint32_t key);
  // Moves the last entry to the end of its key's entries.
  template <typename E>
  static void PlaceLast(std::vector<E>& entries);

  // Call `visit(position)` for each matching line with a year (or each
  // matching nth-weekday line) in list order until it returns true; return
  // whether one did.
  template <typename Visit>
  bool VisitDatedMatches(int32_t year, uint8_t month, uint8_t day,
                         Visit&& visit) const;
  template <typename Visit>
  bool VisitWeekdayMatches(int32_t year, uint8_t month, uint8_t day,
                           Visit&& visit) const;

  // Parses one more line and files it; `in_order` keeps the entries sorted
  // (a line appended after the index was built).
  void Add(std::string_view text, bool in_order);

  std::vector<uint32_t> text_offsets_;  // of every line
  // Lines that can never match, empty ones left out: (position, problem).
  std::vector<std::pair<uint32_t, DayLineProblem>> malformed_;
  std::vector<Entry> fixed_;  // plain month and day: key FixedKey
  std::vector<ConditionalEntry> dated_;    // with a year: key FixedKey
  std::vector<ConditionalEntry> weekday_;  // nth weekday: key month
};

}  // namespace velta

#endif  // VELTA_CALENDAR_DAY_LINE_INDEX_H_
