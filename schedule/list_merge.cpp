/*
 * Places new lines into an already sorted list without sorting it again. MergePositions orders the
 * added lines with ListOrder. It then binary-searches each one's place among the sorted lines,
 * starting where the previous one landed, and pairs that index with the line rewritten by
 * AppendSorted. MergeIntoSorted splices the pairs in. SortSettles says whether padding, unpadding
 * and padding again leaves a line's padded form unchanged.
 */
#include <algorithm>

#include "schedule/list_order.h"
#include "schedule/list_sort.h"

namespace velta {
namespace {

// Compares lines by their padded forms in the collator's order.
class PaddedOrder {
 public:
  explicit PaddedOrder(ListCollator& collator) : collator_(collator) {}

  // Two dated lines on different dates compare by date number alone: "5,3,x" pads to "05,03"
  // giving 503, and "12,1,a" gives 1201, so the first goes first. Otherwise both padded forms go
  // to the collator.
  bool Before(std::string_view x, const LineDate& dx, std::string_view y,
              const LineDate& dy) {
    if (dx.dated && dy.dated && dx.Number() != dy.Number()) {
      return dx.Number() < dy.Number();
    }
    // The buffers are reused across calls; AppendPadded appends, so they must be cleared first.
    a_.clear();
    b_.clear();
    dx.AppendPadded(x, a_);
    dy.AppendPadded(y, b_);
    return collator_.Compare(a_, b_) < 0;
  }

 private:
  ListCollator& collator_;
  std::string a_;
  std::string b_;
};

}  // namespace

bool SortSettles(std::string_view line) {
  if (LineDate::Of(line).dated) return true;  // padded the same either way
  const std::string padded = PadDateLine(std::string(line));
  // An undated line settles when padding the unpadded form of its padded text gives that padded
  // text again.
  return PadDateLine(UnpadDateLine(padded)) == padded;
}

bool SortSettlesAll(const LineList& lines) {
  return std::all_of(lines.begin(), lines.end(),
                     [](const std::string& line) { return SortSettles(line); });
}

std::vector<std::pair<size_t, std::string>> MergePositions(
    const LineList& sorted, const LineList& added, ListCollator& collator) {
  PaddedOrder order(collator);
  const std::vector<std::string_view> views(added.begin(), added.end());
  std::vector<std::pair<size_t, std::string>> positions;
  positions.reserve(added.size());
  // The added lines arrive in order, so each search starts from the previous line's place, and the
  // positions never decrease.
  auto next = sorted.begin();
  for (uint32_t i : ListOrder(views, collator)) {
    const LineDate date = LineDate::Of(views[i]);
    // upper_bound puts the added line after every sorted line it does not go before, so it follows
    // sorted lines equal to it.
    next = std::upper_bound(
        next, sorted.end(), views[i],
        [&](std::string_view line, const std::string& other) {
          return order.Before(line, date, other, LineDate::Of(other));
        });
    std::string line;
    date.AppendSorted(views[i], line);
    // Indices refer to "sorted", not to the merged list; several added lines may share one index.
    positions.emplace_back(static_cast<size_t>(next - sorted.begin()),
                           std::move(line));
  }
  return positions;
}

LineList MergeIntoSorted(LineList sorted, const LineList& added,
                         ListCollator& collator) {
  auto positions = MergePositions(sorted, added, collator);
  LineList merged;
  merged.reserve(sorted.size() + added.size());
  size_t from = 0;
  for (auto& [at, line] : positions) {
    // Moves sorted[from, at) and then the added line; "sorted" is taken by value, so moving out of
    // it is allowed.
    merged.insert(merged.end(), std::make_move_iterator(sorted.begin() + from),
                  std::make_move_iterator(sorted.begin() + at));
    merged.push_back(std::move(line));
    from = at;
  }
  merged.insert(merged.end(), std::make_move_iterator(sorted.begin() + from),
                std::make_move_iterator(sorted.end()));
  return merged;
}

}  // namespace velta
