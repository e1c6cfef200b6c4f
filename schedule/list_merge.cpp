#include <algorithm>

#include "schedule/list_order.h"
#include "schedule/list_sort.h"

namespace velta {
namespace {

// Compares lines by their padded forms in the collator's order.
class PaddedOrder {
 public:
  explicit PaddedOrder(ListCollator& collator) : collator_(collator) {}

  bool Before(std::string_view x, const LineDate& dx, std::string_view y,
              const LineDate& dy) {
    if (dx.dated && dy.dated && dx.Number() != dy.Number()) {
      return dx.Number() < dy.Number();
    }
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

std::string SortedForm(std::string_view line) {
  std::string out;
  LineDate::Of(line).AppendSorted(line, out);
  return out;
}

// Whether a sort of "sorted" plus other lines keeps every line of "sorted"
// as it is and in its order. Dated lines that a sort wrote are in their
// final form; an irregular line may not be, and is checked against its
// neighbours.
bool SortKeepsAsItIs(const LineList& sorted, PaddedOrder& order) {
  for (size_t i = 0; i < sorted.size(); ++i) {
    const std::string& line = sorted[i];
    const LineDate date = LineDate::Of(line);
    if (date.dated && line[0] != '0' &&
        !(line[date.rest - 3] == '0' && line[date.rest - 4] == ',')) {
      continue;
    }
    if (SortedForm(line) != line) return false;
    if (date.dated) continue;
    for (size_t j : {i - 1, i + 1}) {
      if (j >= sorted.size()) continue;
      const LineDate other = LineDate::Of(sorted[j]);
      const bool out_of_order =
          j < i ? order.Before(line, date, sorted[j], other)
                : order.Before(sorted[j], other, line, date);
      if (out_of_order) return false;
    }
  }
  return true;
}

}  // namespace

LineList MergeIntoSorted(LineList sorted, const LineList& added,
                         ListCollator& collator) {
  PaddedOrder order(collator);
  if (!SortKeepsAsItIs(sorted, order)) {
    sorted.insert(sorted.end(), added.begin(), added.end());
    return SortListLines(std::move(sorted), collator);
  }
  const std::vector<std::string_view> views(added.begin(), added.end());
  LineList merged;
  merged.reserve(sorted.size() + added.size());
  auto next = sorted.begin();
  for (uint32_t i : ListOrder(views, collator)) {
    const LineDate date = LineDate::Of(views[i]);
    auto place = std::upper_bound(
        next, sorted.end(), views[i],
        [&](std::string_view line, const std::string& other) {
          return order.Before(line, date, other, LineDate::Of(other));
        });
    merged.insert(merged.end(), std::make_move_iterator(next),
                  std::make_move_iterator(place));
    std::string line;
    date.AppendSorted(views[i], line);
    merged.push_back(std::move(line));
    next = place;
  }
  merged.insert(merged.end(), std::make_move_iterator(next),
                std::make_move_iterator(sorted.end()));
  return merged;
}

}  // namespace velta
