/*
 * Checks SearchList on CP932 lines built from UTF-8 literals: which lines a query finds across
 * width, kana and letter-case forms, and the order of the hits by date from a chosen first month.
 * Hits are compared by their list positions, so each expectation is a list of indices in the order
 * SearchList returns them.
 */
#include "schedule/list_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schedule/cp932.h"

namespace velta {
namespace {

// SearchList reads CP932 lines, so each UTF-8 literal is encoded before it goes into the list.
LineList SjisLines(std::initializer_list<std::string_view> lines) {
  LineList out;
  for (std::string_view line : lines) out.push_back(EncodeCp932(line));
  return out;
}

// Positions of the hits in the list.
std::vector<size_t> Found(const LineList& lines, std::string_view query,
                          int first_month = 1) {
  std::vector<size_t> found;
  for (const ListSearchHit& hit : SearchList(lines, query, first_month)) {
    found.push_back(hit.index);
  }
  return found;
}

TEST(ListSearch, FindsWordsWhateverTheirWidthAndKana) {
  const LineList lines = SjisLines({
      "10,2,田中出張(大阪)",       // 0
      "3,14,田中年休",             // 1
      "5,3,佐藤ＰＣ入替",          // 2  full-width letters
      "6,1,鈴木ﾐｰﾃｨﾝｸﾞ",           // 3  half-width katakana
      "6,1,山田みーてぃんぐ準備",  // 4  hiragana
      "1,2,3,4,田中の第2水曜",     // 5  not a schedule line
      "",                          // 6
      "7,7,Pc Room 会議",          // 7
      "3,14,佐藤出張",             // 8
  });
  struct Case {
    const char* name;
    const char* query;
    std::vector<size_t> hits;
  };
  const Case kCases[] = {
      {"member", "田中", {1, 0}},
      {"member-and-text", "田中 出張", {0}},
      {"full-width-blank-parts-words", "田中　出張", {0}},
      {"text-in-any-entry", "出張", {8, 0}},
      {"full-width-letters-by-ascii", "pc", {2, 7}},
      {"ascii-by-full-width", "ＰＣ", {2, 7}},
      {"katakana-finds-half-width-and-hiragana", "ミーティング", {3, 4}},
      {"hiragana-finds-katakana", "みーてぃんぐ", {3, 4}},
      {"no-hit", "高橋", {}},
      {"empty-query", "", {}},
      {"blank-query", "  ", {}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Found(lines, c.query), c.hits) << c.name;
  }
}

TEST(ListSearch, OrdersByDateFromTheGivenMonth) {
  const LineList lines =
      SjisLines({"12,1,会議A", "1,5,会議B", "4,2,会議C", "4,1,会議D"});
  EXPECT_EQ(Found(lines, "会議"), (std::vector<size_t>{1, 3, 2, 0}));
  // With first month 4 the April lines come first, day 1 before day 2, then December, and January
  // wraps to the end.
  EXPECT_EQ(Found(lines, "会議", 4), (std::vector<size_t>{3, 2, 0, 1}));
  const std::vector<ListSearchHit> hits = SearchList(lines, "会議A");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], (ListSearchHit{12, 1, EncodeCp932("会議A"), 0}));
}

}  // namespace
}  // namespace velta
