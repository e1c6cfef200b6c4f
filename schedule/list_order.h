#ifndef VELTA_SCHEDULE_LIST_ORDER_H_
#define VELTA_SCHEDULE_LIST_ORDER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/list_collator.h"

namespace velta {

// The padded form of a line seen through its first bytes: when the padded
// line starts with two digits, ",", two digits and "," (month and day), the
// line is dated and its padded form is those six bytes followed by the
// original line from "rest" on. Any other line is irregular and goes through
// PadDateLine and UnpadDateLine as a whole.
struct LineDate {
  bool dated = false;
  char padded[6] = {};      // "MM,DD," of a dated line
  uint32_t rest = 0;        // where the text after the date starts in the line
  uint16_t Number() const;  // MMDD as a number, the order of the prefixes

  static LineDate Of(std::string_view line);
  // The line written with two-digit month and day (PadDateLine).
  void AppendPadded(std::string_view line, std::string& out) const;
  // The line as the sort leaves it: padded, then unpadded (UnpadDateLine of
  // PadDateLine), which drops stored leading zeros too.
  void AppendSorted(std::string_view line, std::string& out) const;
};

// The positions of "lines" in the order of the sorted working list over
// their padded forms: ListCollator's order of the whole padded lines.
//
// The order is found without comparing whole lines: dated lines order by
// their month and day as numbers (digits collate in numeric order and the
// prefixes have one length), and lines of one day by the collation of the
// text after the date. That text is collated from the comma before it, so a
// character whose weight depends on the one before sees the same neighbour
// as in the whole line. Each distinct text gets one collation key and one
// rank, so the lines sort by integers. The few irregular lines are sorted by
// whole-line keys and merged in with the collator's comparison.
std::vector<uint32_t> ListOrder(const std::vector<std::string_view>& lines,
                                ListCollator& collator);
// The same, also giving LineDate::Of of every line.
std::vector<uint32_t> ListOrder(const std::vector<std::string_view>& lines,
                                ListCollator& collator,
                                std::vector<LineDate>& dates);

// The lines of a text as views into it, by the rules of SplitLines.
std::vector<std::string_view> SplitLineViews(std::string_view text);

}  // namespace velta

#endif  // VELTA_SCHEDULE_LIST_ORDER_H_
