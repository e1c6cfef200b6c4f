/*
 * Searches list lines for a query: the query and each parsed entry's text are folded the same way,
 * the query is split into words, and an entry is a hit when its folded text contains every word.
 * Hits are ordered by month counted from first_month, then by day, with ties kept in line order.
 */
#include "schedule/list_search.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "schedule/cp932.h"
#include "schedule/schedule_line.h"

namespace velta {
namespace {

// Splits on ASCII space and tab only, so runs of separators give no empty words and a blank input
// gives none.
std::vector<std::string> Words(std::string_view folded) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : folded) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

std::string FoldForSearch(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc_cf =
      icu::Normalizer2::getNFKCCasefoldInstance(status);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  // If the folding instance cannot be had, the text goes on unfolded but still gets the kana
  // mapping below.
  if (U_SUCCESS(status)) {
    icu::UnicodeString folded = nfkc_cf->normalize(text, status);
    if (U_SUCCESS(status)) text = folded;
  }
  for (int32_t i = 0; i < text.length(); ++i) {
    const char16_t c = text.charAt(i);
    // ァ (U+30A1) .. ヶ (U+30F6) lie 0x60 above ぁ .. ゖ.
    if (c >= 0x30A1 && c <= 0x30F6) text.setCharAt(i, c - 0x60);
  }
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::vector<ListSearchHit> SearchList(const LineList& lines,
                                      std::string_view query, int first_month) {
  std::vector<ListSearchHit> hits;
  const std::vector<std::string> words = Words(FoldForSearch(query));
  // A blank query returns no hits rather than every line.
  if (words.empty()) return hits;
  Cp932Converter converter;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::optional<ScheduleEntry> entry = ParseScheduleLine(lines[i]);
    if (!entry) continue;
    const std::string folded = FoldForSearch(converter.ToUtf8(entry->text));
    const bool all = std::all_of(words.begin(), words.end(), [&](auto& word) {
      return folded.find(word) != std::string::npos;
    });
    if (all)
      hits.push_back({entry->month, entry->day, std::move(entry->text), i});
  }
  const auto key = [first_month](const ListSearchHit& hit) {
    // 32 is above any day, so months never overlap: with first_month 4, month 2 day 5 gives
    // 10*32+5 = 325, after month 4 day 1 at 1.
    return ((hit.month - first_month + 12) % 12) * 32 + hit.day;
  };
  std::stable_sort(hits.begin(), hits.end(),
                   [&](const ListSearchHit& a, const ListSearchHit& b) {
                     return key(a) < key(b);
                   });
  return hits;
}

}  // namespace velta
