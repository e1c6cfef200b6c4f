#include "schedule/list_collator.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace velta {
namespace {

std::string ProcessLocale() {
  const std::string name = uloc_getDefault();
  char language[ULOC_LANG_CAPACITY] = "";
  UErrorCode error = U_ZERO_ERROR;
  uloc_getLanguage(name.c_str(), language, sizeof language, &error);
  const std::string lang = U_SUCCESS(error) ? language : "";
  if (name == "en_US_POSIX" || lang.empty() || lang == "c" || lang == "posix") {
    return "";
  }
  return name;
}

// Compares byte strings as unsigned bytes.
int CompareBytes(std::string_view a, std::string_view b) {
  const int result = a.compare(b);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

}  // namespace

ListCollator::ListCollator() : ListCollator(ProcessLocale()) {}

ListCollator::ListCollator(const std::string& locale) : locale_(locale) {
  UErrorCode error = U_ZERO_ERROR;
  collator_ = ucol_open(locale_.c_str(), &error);
  if (U_FAILURE(error)) {
    throw std::runtime_error("並べ替えの規則を用意できません: " +
                             std::string(u_errorName(error)));
  }
  ucol_setStrength(collator_, UCOL_SECONDARY);
}

ListCollator::~ListCollator() { ucol_close(collator_); }

int ListCollator::Compare(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return CompareBytes(a, b);
  converter_.ToUtf16(a, text_a_);
  converter_.ToUtf16(b, text_b_);
  const UCollationResult result =
      ucol_strcoll(collator_, reinterpret_cast<const UChar*>(text_a_.data()),
                   static_cast<int32_t>(text_a_.size()),
                   reinterpret_cast<const UChar*>(text_b_.data()),
                   static_cast<int32_t>(text_b_.size()));
  if (result == UCOL_LESS) return -1;
  if (result == UCOL_GREATER) return 1;
  return CompareBytes(a, b);
}

void ListCollator::AppendKey(std::string_view line, std::string& keys) {
  converter_.ToUtf16(line, text_a_);
  const auto* text = reinterpret_cast<const UChar*>(text_a_.data());
  const auto length = static_cast<int32_t>(text_a_.size());
  // Keys are rarely longer than a few bytes per character; retry once with
  // the exact size when this guess is short. The key is made in a buffer of
  // its own and appended, so "keys" grows without being filled first.
  size_t room = text_a_.size() * 4 + 16;
  for (;;) {
    if (key_buffer_.size() < room) key_buffer_.resize(room);
    const int32_t needed =
        ucol_getSortKey(collator_, text, length, key_buffer_.data(),
                        static_cast<int32_t>(key_buffer_.size()));
    if (needed <= static_cast<int32_t>(key_buffer_.size())) {
      // "needed" counts the terminating zero byte.
      keys.append(reinterpret_cast<const char*>(key_buffer_.data()),
                  static_cast<size_t>(needed > 0 ? needed - 1 : 0));
      return;
    }
    room = static_cast<size_t>(needed);
  }
}

void ListCollator::Sort(LineList& lines) {
  struct Item {
    size_t key_begin;
    size_t key_size;
    std::string* line;
  };
  std::string keys;
  std::vector<Item> items;
  items.reserve(lines.size());
  for (std::string& line : lines) {
    const size_t begin = keys.size();
    // An empty line keeps an empty key, which sorts before every other key:
    // a line of any character has a key of at least its level separators.
    if (!line.empty()) AppendKey(line, keys);
    items.push_back({begin, keys.size() - begin, &line});
  }
  const std::string_view all_keys(keys);
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    const int order = all_keys.substr(a.key_begin, a.key_size)
                          .compare(all_keys.substr(b.key_begin, b.key_size));
    if (order != 0) return order < 0;
    return *a.line < *b.line;
  });
  LineList sorted;
  sorted.reserve(lines.size());
  for (const Item& item : items) sorted.push_back(std::move(*item.line));
  lines = std::move(sorted);
}

}  // namespace velta
