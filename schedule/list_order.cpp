#include "schedule/list_order.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "schedule/list_sort.h"

namespace velta {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Sorts the positions "which" of lines by their whole padded forms.
void SortByWholeKeys(const std::vector<std::string_view>& lines,
                     const std::vector<LineDate>& dates,
                     std::vector<uint32_t>& which, ListCollator& collator) {
  std::vector<std::string> padded(which.size());
  std::string keys;
  std::vector<size_t> key_begin(which.size() + 1);
  std::vector<uint32_t> order(which.size());
  for (size_t i = 0; i < which.size(); ++i) {
    dates[which[i]].AppendPadded(lines[which[i]], padded[i]);
    key_begin[i] = keys.size();
    // An empty line keeps an empty key, which sorts before every other key.
    if (!padded[i].empty()) collator.AppendKey(padded[i], keys);
    order[i] = static_cast<uint32_t>(i);
  }
  key_begin[which.size()] = keys.size();
  const std::string_view all(keys);
  auto key = [&](uint32_t i) {
    return all.substr(key_begin[i], key_begin[i + 1] - key_begin[i]);
  };
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const int c = key(a).compare(key(b));
    return c != 0 ? c < 0 : padded[a] < padded[b];
  });
  std::vector<uint32_t> sorted(which.size());
  for (size_t i = 0; i < order.size(); ++i) sorted[i] = which[order[i]];
  which = std::move(sorted);
}

// Ranks the distinct texts after the dates of the dated lines "which": the
// same rank for the same bytes, ranks ascending in collation order with
// bytes breaking ties.
std::vector<uint32_t> RankTexts(const std::vector<std::string_view>& lines,
                                const std::vector<LineDate>& dates,
                                const std::vector<uint32_t>& which,
                                ListCollator& collator) {
  std::unordered_map<std::string_view, uint32_t> ids;
  ids.reserve(which.size());
  std::vector<std::string_view> texts;
  std::vector<uint32_t> line_text(which.size());
  for (size_t i = 0; i < which.size(); ++i) {
    // The text from the comma after the day, which is in the line itself.
    const std::string_view text =
        lines[which[i]].substr(dates[which[i]].rest - 1);
    auto [it, added] =
        ids.try_emplace(text, static_cast<uint32_t>(texts.size()));
    if (added) texts.push_back(text);
    line_text[i] = it->second;
  }
  std::string keys;
  std::vector<size_t> key_begin(texts.size() + 1);
  for (size_t t = 0; t < texts.size(); ++t) {
    key_begin[t] = keys.size();
    collator.AppendKey(texts[t], keys);
  }
  key_begin[texts.size()] = keys.size();
  const std::string_view all(keys);
  auto key = [&](uint32_t t) {
    return all.substr(key_begin[t], key_begin[t + 1] - key_begin[t]);
  };
  std::vector<uint32_t> by_order(texts.size());
  for (size_t t = 0; t < texts.size(); ++t) by_order[t] = uint32_t(t);
  std::sort(by_order.begin(), by_order.end(), [&](uint32_t a, uint32_t b) {
    const int c = key(a).compare(key(b));
    return c != 0 ? c < 0 : texts[a] < texts[b];
  });
  std::vector<uint32_t> rank(texts.size());
  for (size_t r = 0; r < by_order.size(); ++r) rank[by_order[r]] = uint32_t(r);
  for (uint32_t& t : line_text) t = rank[t];
  return line_text;
}

}  // namespace

uint16_t LineDate::Number() const {
  return static_cast<uint16_t>((padded[0] - '0') * 1000 +
                               (padded[1] - '0') * 100 +
                               (padded[3] - '0') * 10 + (padded[4] - '0'));
}

LineDate LineDate::Of(std::string_view line) {
  // The two padding rules applied to the first six bytes, which decide the
  // first six bytes of the padded line.
  char p[8];
  size_t size = std::min<size_t>(line.size(), 6);
  std::memcpy(p, line.data(), size);
  uint32_t inserted = 0;
  if (size >= 2 && p[1] == ',') {
    std::memmove(p + 1, p, size);
    p[0] = '0';
    ++size;
    ++inserted;
  }
  if (size >= 5 && p[4] == ',') {
    std::memmove(p + 4, p + 3, size - 3);
    p[3] = '0';
    ++size;
    ++inserted;
  }
  LineDate date;
  if (size >= 6 && IsDigit(p[0]) && IsDigit(p[1]) && p[2] == ',' &&
      IsDigit(p[3]) && IsDigit(p[4]) && p[5] == ',') {
    date.dated = true;
    std::memcpy(date.padded, p, 6);
    date.rest = 6 - inserted;
  }
  return date;
}

void LineDate::AppendPadded(std::string_view line, std::string& out) const {
  if (!dated) {
    out += PadDateLine(std::string(line));
    return;
  }
  out.append(padded, 6);
  out.append(line.substr(rest));
}

void LineDate::AppendSorted(std::string_view line, std::string& out) const {
  if (!dated) {
    out += UnpadDateLine(PadDateLine(std::string(line)));
    return;
  }
  if (padded[0] != '0') out += padded[0];
  out += padded[1];
  out += ',';
  if (padded[3] != '0') out += padded[3];
  out += padded[4];
  out += ',';
  out.append(line.substr(rest));
}

std::vector<uint32_t> ListOrder(const std::vector<std::string_view>& lines,
                                ListCollator& collator) {
  std::vector<LineDate> dates(lines.size());
  std::vector<uint32_t> dated;
  std::vector<uint32_t> irregular;
  dated.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    dates[i] = LineDate::Of(lines[i]);
    (dates[i].dated ? dated : irregular).push_back(uint32_t(i));
  }
  // Merging costs a few whole-line comparisons per irregular line; when
  // they are many, whole-line keys for all lines are cheaper.
  if (irregular.size() > lines.size() / 8 + 64) {
    std::vector<uint32_t> all(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) all[i] = uint32_t(i);
    SortByWholeKeys(lines, dates, all, collator);
    return all;
  }

  const std::vector<uint32_t> rank = RankTexts(lines, dates, dated, collator);
  std::vector<uint64_t> items(dated.size());
  for (size_t i = 0; i < dated.size(); ++i) {
    items[i] =
        uint64_t(dates[dated[i]].Number()) << 48 | uint64_t(rank[i]) << 24 | i;
  }
  if (dated.size() >= (1u << 24)) {  // more lines than the index field holds
    SortByWholeKeys(lines, dates, dated, collator);
  } else {
    std::sort(items.begin(), items.end());
    std::vector<uint32_t> sorted(dated.size());
    for (size_t i = 0; i < items.size(); ++i) {
      sorted[i] = dated[items[i] & 0xffffff];
    }
    dated = std::move(sorted);
  }
  if (irregular.empty()) return dated;

  SortByWholeKeys(lines, dates, irregular, collator);
  std::vector<uint32_t> order;
  order.reserve(lines.size());
  std::string a;
  std::string b;
  auto before = [&](uint32_t x, uint32_t y) {
    a.clear();
    b.clear();
    dates[x].AppendPadded(lines[x], a);
    dates[y].AppendPadded(lines[y], b);
    return collator.Compare(a, b) < 0;
  };
  auto next = dated.begin();
  for (uint32_t line : irregular) {
    auto place = std::upper_bound(next, dated.end(), line, before);
    order.insert(order.end(), next, place);
    order.push_back(line);
    next = place;
  }
  order.insert(order.end(), next, dated.end());
  return order;
}

std::vector<std::string_view> SplitLineViews(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    ++i;
    if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
    start = i;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace velta
