/*
 * Checks three things about ListCollator. The default constructor falls back to the root collation
 * under a C locale. Sort leaves a strictly increasing sequence under Compare, with the empty line
 * first and the same lines as before. Compare ignores case and width, breaks ties by bytes, and
 * gives opposite signs when its arguments are swapped.
 */
#include "schedule/list_collator.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace velta {
namespace {

// Lines that exercise case, width, kana, digits, punctuation and the empty
// line; CP932 bytes.
const LineList kMixed = {"5,3,Abe",
                         "5,3,abe",
                         "5,3,ABE",
                         "",
                         "\x01",
                         "05,03,x",
                         "10,1,x",
                         "1,10,x",
                         "\x83\x4a",
                         "\xb6",
                         "\x82\xa9",
                         "\x8e\x52\x93\x63",
                         "\x95\x5c\x8e\xa6",
                         "\x81\x20\xff",
                         "a b",
                         "a-b",
                         "ab",
                         "\xcc\xa7\xb2\xd9"};

// An empty locale name means the root collation; under a capitals-first order, "Ito" would sort
// before "abe".
TEST(ListCollatorTest, TheCAndPosixLocalesUseTheRootCollation) {
  // The tests run under C.UTF-8, whose own ICU collation puts every capital
  // before every small letter.
  ListCollator collator;
  EXPECT_EQ(collator.locale(), "");
  EXPECT_LT(collator.Compare("abe", "Ito"), 0);
}

TEST(ListCollatorTest, SortAgreesWithCompareAndIsTotal) {
  for (const char* locale : {"", "ja_JP", "en_US"}) {
    SCOPED_TRACE(locale);
    ListCollator collator(locale);
    LineList lines = kMixed;
    // Reversing makes the sort start from an order other than the table's own.
    std::reverse(lines.begin(), lines.end());
    collator.Sort(lines);
    for (size_t i = 1; i < lines.size(); ++i) {
      // kMixed holds no two equal lines, so a strict "less" on every neighbouring pair shows both
      // that Sort agrees with Compare and that no two distinct lines tie.
      EXPECT_LT(collator.Compare(lines[i - 1], lines[i]), 0)
          << i << ": " << lines[i - 1] << " / " << lines[i];
    }
    EXPECT_EQ(lines.front(), "");
    // A permutation check shows that no line was lost or duplicated by the sort.
    EXPECT_TRUE(std::is_permutation(lines.begin(), lines.end(), kMixed.begin(),
                                    kMixed.end()));
  }
}

TEST(ListCollatorTest, IgnoresCaseAndWidthAndBreaksTiesByBytes) {
  ListCollator collator("ja_JP");
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    int order;
  };
  // "order" is the exact value Compare must return (-1, 0 or 1), not just its sign; lines that
  // collate alike must fall back to their bytes.
  const Case kCases[] = {
      {"case-ignored", "abe2", "ABE1", 1},
      {"case-tie-by-bytes", "ABE", "abe", -1},
      {"width-ignored", "\xb6\x62", "\x83\x4a\x61", 1},  // ｶb / カa
      {"width-tie-by-bytes", "\x83\x4a", "\xb6", -1},    // カ / ｶ
      {"digits-before-letters", "12,1,x", "abc", -1},
      {"empty-first", "", "\x01", -1},
      {"same-bytes", "5,3,x", "5,3,x", 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(collator.Compare(c.a, c.b), c.order) << c.name;
    // Swapping the arguments must negate the result, so the order is antisymmetric in each case.
    EXPECT_EQ(collator.Compare(c.b, c.a), -c.order) << c.name;
  }
}

}  // namespace
}  // namespace velta
