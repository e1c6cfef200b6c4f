// Finding schedule lines by words of their text.
#ifndef VELTA_SCHEDULE_LIST_SEARCH_H_
#define VELTA_SCHEDULE_LIST_SEARCH_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/line_list.h"

namespace velta {

struct ListSearchHit {
  int month = 0;
  int day = 0;
  std::string text;  // field 3 of the line (member name and text), CP932
  size_t index = 0;  // position of the line in the list
  friend bool operator==(const ListSearchHit&, const ListSearchHit&) = default;
};

// The folded form in which texts are compared (UTF-8): NFKC with case
// folding (full-width letters and digits become ASCII, half-width katakana
// full-width, capitals small), then katakana as hiragana.
std::string FoldForSearch(std::string_view utf8);

// The schedule lines (three fields) whose entry holds every word of `query`
// (UTF-8, words parted by blanks, full-width blanks too), compared in
// folded form. Ordered by date starting with `first_month` (1 to 12; the
// months before it follow at the end), lines of one day in list order. An
// empty query finds nothing.
std::vector<ListSearchHit> SearchList(const LineList& lines,
                                      std::string_view query,
                                      int first_month = 1);

}  // namespace velta

#endif  // VELTA_SCHEDULE_LIST_SEARCH_H_
