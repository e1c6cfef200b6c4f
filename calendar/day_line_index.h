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

  size_t size() const { return parsed_.size(); }

  // Byte offset of the text of the line at `position`.
  uint32_t TextOffset(uint32_t position) const {
    return parsed_[position].text_offset;
  }

  // Lines that can never match, empty lines left out.
  std::vector<MalformedDayLine> Malformed(const LineList& lines) const;
  std::vector<MalformedDayLine> Malformed(
      const std::vector<std::string_view>& lines) const;

 private:
  using Entry = std::pair<uint32_t, uint32_t>;  // (key, position)

  static uint32_t FixedKey(uint8_t month, uint8_t day) {
    return uint32_t{month} << 8 | day;
  }
  template <typename Lines>
  void BuildFrom(const Lines& lines);
  template <typename Lines>
  std::vector<MalformedDayLine> MalformedOf(const Lines& lines) const;
  // Sorts by key, keeping the order of equal keys.
  static void SortByKey(std::vector<Entry>& entries);
  static std::pair<std::vector<Entry>::const_iterator,
                   std::vector<Entry>::const_iterator>
  Range(const std::vector<Entry>& entries, uint32_t key);

  // Calls `visit(position)` for each matching nth-weekday line of `month`
  // in list order until it returns true; returns whether one did.
  template <typename Visit>
  bool VisitWeekdayMatches(int32_t year, uint8_t month, uint8_t day,
                           Visit&& visit) const;

  // Parses one more line and adds its entry at the end of fixed_ or
  // weekday_ (returned; nothing for a line that matches no date).
  std::vector<Entry>* Add(std::string_view text);

  std::vector<ParsedDayLine> parsed_;
  std::vector<Entry> fixed_;    // key FixedKey(month, day), sorted
  std::vector<Entry> weekday_;  // key month, sorted
};

}  // namespace velta

#endif  // VELTA_CALENDAR_DAY_LINE_INDEX_H_
