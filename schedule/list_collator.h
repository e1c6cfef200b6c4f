#ifndef VELTA_SCHEDULE_LIST_COLLATOR_H_
#define VELTA_SCHEDULE_LIST_COLLATOR_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/cp932.h"
#include "schedule/line_list.h"

struct UCollator;

namespace velta {

// The order of the sorted working list: whole lines compared by the user
// locale's collation on their decoded text, ignoring letter case (ICU at
// secondary strength), equal lines ordered by their bytes, and an empty line
// before every other line. The order is total, so a sort is deterministic.
// Not for use by two threads at once.
class ListCollator {
 public:
  // The collation of the process locale, as ICU finds it (LC_ALL, LC_MESSAGES
  // or LANG). The C and POSIX locales, whose ICU collation orders capitals
  // before small letters, use the root collation instead.
  ListCollator();
  // The collation of a named ICU locale ("ja_JP", "en", "" for root).
  explicit ListCollator(const std::string& locale);
  ~ListCollator();
  ListCollator(const ListCollator&) = delete;
  ListCollator& operator=(const ListCollator&) = delete;

  // The ICU name of the locale whose collation is used.
  const std::string& locale() const { return locale_; }

  // Compares two CP932 lines: negative, zero (same bytes) or positive.
  int Compare(std::string_view a, std::string_view b);

  // Sorts "lines" into this order. Each line's collation key is computed
  // once, so the cost grows as n log n comparisons of byte strings.
  void Sort(LineList& lines);

  // Appends the collation key of a non-empty CP932 text, without its
  // terminator. Keys compare as unsigned bytes in the order of Compare,
  // except for the final tie-break by bytes.
  void AppendKey(std::string_view line, std::string& keys);

 private:
  std::string locale_;
  UCollator* collator_;
  Cp932Converter converter_;
  std::u16string text_a_;
  std::u16string text_b_;
  std::vector<uint8_t> key_buffer_;
};

}  // namespace velta

#endif  // VELTA_SCHEDULE_LIST_COLLATOR_H_
