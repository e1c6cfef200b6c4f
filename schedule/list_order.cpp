#include "schedule/list_order.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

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

// A collation key with its first sixteen bytes as numbers, so that most
// comparisons need no memcmp. Keys hold no zero byte, so a key padded with
// zeros compares as the key itself.
struct KeyRef {
  uint64_t head;
  uint64_t head2;
  const char* key;
  uint32_t size;
  uint32_t text;
};

uint64_t KeyHead(std::string_view key, size_t from) {
  uint64_t head = 0;
  for (size_t i = from; i < from + 8; ++i) {
    head = head << 8 | (i < key.size() ? uint8_t(key[i]) : 0);
  }
  return head;
}

// Orders texts by their keys, equal keys by the texts' bytes.
struct KeyOrder {
  const std::vector<std::string_view>& texts;
  bool operator()(const KeyRef& a, const KeyRef& b) const {
    if (a.head != b.head) return a.head < b.head;
    if (a.head2 != b.head2) return a.head2 < b.head2;
    if (a.size > 16 || b.size > 16) {
      const std::string_view rest_a(a.key + std::min<uint32_t>(a.size, 16),
                                    a.size - std::min<uint32_t>(a.size, 16));
      const std::string_view rest_b(b.key + std::min<uint32_t>(b.size, 16),
                                    b.size - std::min<uint32_t>(b.size, 16));
      const int c = rest_a.compare(rest_b);
      if (c != 0) return c < 0;
    }
    return texts[a.text] < texts[b.text];
  }
};

// The texts "first" to "last" sorted by KeyOrder; their keys go to "keys".
std::vector<KeyRef> SortTexts(const std::vector<std::string_view>& texts,
                              size_t first, size_t last, ListCollator& collator,
                              std::string& keys) {
  std::vector<size_t> begin(last - first + 1);
  size_t text_bytes = 0;
  for (size_t t = first; t < last; ++t) text_bytes += texts[t].size();
  // Keys run to about twice the bytes of a Japanese text.
  keys.reserve(keys.size() + text_bytes * 3);
  for (size_t t = first; t < last; ++t) {
    begin[t - first] = keys.size();
    collator.AppendKey(texts[t], keys);
  }
  begin[last - first] = keys.size();
  std::vector<KeyRef> refs(last - first);
  for (size_t i = 0; i < refs.size(); ++i) {
    const std::string_view key(keys.data() + begin[i], begin[i + 1] - begin[i]);
    refs[i] = {KeyHead(key, 0), KeyHead(key, 8), key.data(),
               uint32_t(key.size()), uint32_t(first + i)};
  }
  std::sort(refs.begin(), refs.end(), KeyOrder{texts});
  return refs;
}

// The distinct texts among "texts" whose hash has the top bit "half" (or
// all of them when "split" is false), each once: "id" gets for each of
// those texts the number of its first occurrence in "distinct". Equal texts
// have equal hashes, so the two halves never share a text. The numbers of
// half 1 carry the top bit.
void Deduplicate(const std::vector<std::string_view>& texts, bool split,
                 uint64_t half, std::vector<std::string_view>& distinct,
                 std::vector<uint32_t>& id) {
  const std::hash<std::string_view> hash;
  std::vector<std::pair<uint32_t, uint64_t>> mine;
  mine.reserve(split ? texts.size() / 2 + 64 : texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    const uint64_t h = hash(texts[i]);
    if (!split || h >> 63 == half) mine.emplace_back(uint32_t(i), h);
  }
  size_t slots = 16;
  while (slots < mine.size() * 2) slots *= 2;
  // Open addressing; a slot holds the upper half of a text's hash and its
  // number plus one, so that a probe mostly touches one cache line. The
  // table is larger than the caches: the slot a few texts ahead is fetched
  // while this one is looked up.
  std::vector<uint64_t> table(slots, 0);
  const uint32_t mark = split && half == 1 ? 0x80000000u : 0;
  constexpr size_t kAhead = 16;
  for (size_t m = 0; m < mine.size(); ++m) {
    if (m + kAhead < mine.size()) {
      __builtin_prefetch(&table[mine[m + kAhead].second & (slots - 1)]);
    }
    const auto [i, h] = mine[m];
    const uint64_t tag = h & 0xffffffff00000000u;
    size_t slot = h & (slots - 1);
    for (;;) {
      const uint64_t entry = table[slot];
      if (entry == 0) {
        table[slot] = tag | (distinct.size() + 1);
        id[i] = uint32_t(distinct.size()) | mark;
        distinct.push_back(texts[i]);
        break;
      }
      const uint32_t known = uint32_t(entry) - 1;
      if ((entry & 0xffffffff00000000u) == tag && distinct[known] == texts[i]) {
        id[i] = known | mark;
        break;
      }
      slot = (slot + 1) & (slots - 1);
    }
  }
}

// Runs `beside` on a second thread with a collator of its own, and `here` on
// this thread; rethrows what `beside` threw. Without a thread to be had,
// both run here, one after the other.
void RunOnTwoThreads(ListCollator& collator,
                     const std::function<void(ListCollator&)>& beside,
                     const std::function<void()>& here) {
  std::exception_ptr failure;
  std::thread helper;
  try {
    helper = std::thread([&] {
      try {
        ListCollator own(collator.locale());
        beside(own);
      } catch (...) {
        failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    beside(collator);
    here();
    return;
  }
  try {
    here();
  } catch (...) {
    helper.join();
    throw;
  }
  helper.join();
  if (failure) std::rethrow_exception(failure);
}

// One share of the ranking work: the distinct texts of one half with their
// keys, sorted.
struct TextShare {
  std::vector<std::string_view> texts;
  std::string keys;
  std::vector<KeyRef> refs;
};

void MakeShare(const std::vector<std::string_view>& line_texts, bool split,
               uint64_t half, std::vector<uint32_t>& line_text,
               ListCollator& collator, TextShare& share) {
  Deduplicate(line_texts, split, half, share.texts, line_text);
  share.refs =
      SortTexts(share.texts, 0, share.texts.size(), collator, share.keys);
}

// Ranks the distinct texts after the dates of the dated lines "which": the
// same rank for the same bytes, ranks ascending in collation order with
// bytes breaking ties.
std::vector<uint32_t> RankTexts(const std::vector<std::string_view>& lines,
                                const std::vector<LineDate>& dates,
                                const std::vector<uint32_t>& which,
                                ListCollator& collator) {
  std::vector<std::string_view> line_texts(which.size());
  for (size_t i = 0; i < which.size(); ++i) {
    // The text from the comma after the day, which is in the line itself.
    line_texts[i] = lines[which[i]].substr(dates[which[i]].rest - 1);
  }
  std::vector<uint32_t> line_text(line_texts.size());
  // Keys take most of the time: with many lines, a second thread with a
  // collator of its own takes the texts of one hash half, from finding the
  // distinct ones to sorting their keys. Its numbers carry the top bit.
  if (line_texts.size() < 16384) {
    TextShare share;
    MakeShare(line_texts, false, 0, line_text, collator, share);
    std::vector<uint32_t> rank(share.texts.size());
    for (size_t r = 0; r < share.refs.size(); ++r) {
      rank[share.refs[r].text] = uint32_t(r);
    }
    for (uint32_t& t : line_text) t = rank[t];
    return line_text;
  }
  TextShare own;
  TextShare other;
  RunOnTwoThreads(
      collator,
      [&](ListCollator& second) {
        MakeShare(line_texts, true, 1, line_text, second, other);
      },
      [&] { MakeShare(line_texts, true, 0, line_text, collator, own); });
  // One numbering of the texts of both halves: the other half's after ours.
  const uint32_t offset = uint32_t(own.texts.size());
  std::vector<std::string_view> texts = std::move(own.texts);
  texts.insert(texts.end(), other.texts.begin(), other.texts.end());
  for (KeyRef& ref : other.refs) ref.text += offset;
  std::vector<KeyRef> refs(texts.size());
  std::merge(own.refs.begin(), own.refs.end(), other.refs.begin(),
             other.refs.end(), refs.begin(), KeyOrder{texts});
  std::vector<uint32_t> rank(texts.size());
  for (size_t r = 0; r < refs.size(); ++r) rank[refs[r].text] = uint32_t(r);
  for (uint32_t& t : line_text) {
    t = rank[(t & 0x7fffffffu) + (t >> 31 != 0 ? offset : 0)];
  }
  return line_text;
}

// A stable counting sort of "items" by key(item) < buckets.
template <typename Key>
void CountingSort(std::vector<uint32_t>& items, size_t buckets, Key key) {
  std::vector<uint32_t> start(buckets + 1, 0);
  for (uint32_t item : items) ++start[key(item) + 1];
  for (size_t b = 1; b <= buckets; ++b) start[b] += start[b - 1];
  std::vector<uint32_t> sorted(items.size());
  for (uint32_t item : items) sorted[start[key(item)]++] = item;
  items = std::move(sorted);
}

// Whether dated line x goes before dated line y: by month and day, then by
// the collation of their texts, bytes breaking ties (the order RankTexts
// gives). Lines neither before the other are written alike.
bool DatedBefore(const std::vector<std::string_view>& lines,
                 const std::vector<LineDate>& dates, ListCollator& collator,
                 uint32_t x, uint32_t y) {
  const uint16_t dx = dates[x].Number();
  const uint16_t dy = dates[y].Number();
  if (dx != dy) return dx < dy;
  const std::string_view tx = lines[x].substr(dates[x].rest - 1);
  const std::string_view ty = lines[y].substr(dates[y].rest - 1);
  return tx != ty && collator.Compare(tx, ty) < 0;
}

// The first i in [from, to) where line i goes before line i - 1, or "to";
// gives up, returning "to", once "stop" is set.
size_t FirstOutOfOrder(const std::vector<std::string_view>& lines,
                       const std::vector<LineDate>& dates,
                       ListCollator& collator, size_t from, size_t to,
                       const std::atomic<bool>& stop) {
  for (size_t i = std::max<size_t>(from, 1); i < to; ++i) {
    if ((i & 1023) == 0 && stop.load(std::memory_order_relaxed)) return to;
    if (DatedBefore(lines, dates, collator, uint32_t(i), uint32_t(i - 1))) {
      return i;
    }
  }
  return to;
}

// Lists at least this long are first checked for being sorted but for lines
// added at the end.
constexpr size_t kNearlySortedFrom = 4096;

// The order of dated lines that are sorted but for a few lines at the end,
// as the server's list after a change or a sorted file with lines appended:
// the sorted part is checked pair by pair (a comparison costs less than a
// key, and lines of one day mostly share their first characters), the rest
// is sorted and merged in. Nothing when more than a sixteenth of the lines
// would have to be merged; a shuffled list is found out at its first pairs.
std::optional<std::vector<uint32_t>> NearlySortedOrder(
    const std::vector<std::string_view>& lines,
    const std::vector<LineDate>& dates, ListCollator& collator) {
  const size_t n = lines.size();
  const size_t most_added = n / 16;
  std::atomic<bool> stop = false;
  // The first lines on this thread, before another thread is worth having.
  size_t sorted = FirstOutOfOrder(lines, dates, collator, 0, 256, stop);
  if (sorted < 256) {
    if (n - sorted > most_added) return std::nullopt;
  } else {
    // Two halves, each checked by a thread with a collator of its own.
    const size_t middle = 256 + (n - 256) / 2;
    size_t second = n;
    RunOnTwoThreads(
        collator,
        [&](ListCollator& own) {
          second = FirstOutOfOrder(lines, dates, own, middle, n, stop);
        },
        [&] {
          sorted = FirstOutOfOrder(lines, dates, collator, 256, middle, stop);
          // Lines out of order early make the second half's answer moot.
          if (sorted < middle && n - sorted > most_added) stop = true;
        });
    if (sorted == middle) sorted = second;
    if (n - sorted > most_added) return std::nullopt;
  }

  std::vector<uint32_t> order;
  order.reserve(n);
  if (sorted == n) {
    for (size_t i = 0; i < n; ++i) order.push_back(uint32_t(i));
    return order;
  }
  const std::vector<std::string_view> added(lines.begin() + sorted,
                                            lines.end());
  auto next = uint32_t(0);
  const auto end = uint32_t(sorted);
  for (const uint32_t a : ListOrder(added, collator)) {
    const uint32_t line = uint32_t(sorted) + a;
    // The first kept line that goes after the added one.
    uint32_t low = next;
    uint32_t high = end;
    while (low < high) {
      const uint32_t mid = low + (high - low) / 2;
      if (DatedBefore(lines, dates, collator, line, mid)) {
        high = mid;
      } else {
        low = mid + 1;
      }
    }
    for (; next < low; ++next) order.push_back(next);
    order.push_back(line);
  }
  for (; next < end; ++next) order.push_back(next);
  return order;
}

}  // namespace

uint16_t LineDate::Number() const {
  return static_cast<uint16_t>((padded[0] - '0') * 1000 +
                               (padded[1] - '0') * 100 +
                               (padded[3] - '0') * 10 + (padded[4] - '0'));
}

LineDate LineDate::Of(std::string_view line) {
  // The two padding rules decide the first six bytes of the padded line from
  // the first six of the line: a "0" in front when character 2 is ",", then
  // a "0" after character 3 when character 5 (counted after the first
  // insertion) is ",".
  const size_t n = line.size();
  const char* s = line.data();
  auto at = [&](size_t i) { return i < n ? s[i] : '\0'; };
  LineDate date;
  char* p = date.padded;
  if (at(1) == ',') {
    p[0] = '0';
    p[1] = s[0];
    p[2] = ',';
    if (at(3) == ',') {  // "M,D,"
      p[3] = '0';
      p[4] = s[2];
      date.rest = 4;
    } else {  // "M,DD,"
      p[3] = at(2);
      p[4] = at(3);
      if (at(4) != ',') return LineDate();
      date.rest = 5;
    }
  } else if (at(4) == ',') {  // "MM,D,"
    p[0] = s[0];
    p[1] = s[1];
    p[2] = s[2];
    p[3] = '0';
    p[4] = s[3];
    date.rest = 5;
  } else {  // "MM,DD,"
    if (n < 6 || s[5] != ',') return LineDate();
    std::memcpy(p, s, 5);
    date.rest = 6;
  }
  p[5] = ',';
  date.dated = IsDigit(p[0]) && IsDigit(p[1]) && p[2] == ',' && IsDigit(p[3]) &&
               IsDigit(p[4]);
  if (!date.dated) return LineDate();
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
  std::vector<LineDate> dates;
  return ListOrder(lines, collator, dates);
}

std::vector<uint32_t> ListOrder(const std::vector<std::string_view>& lines,
                                ListCollator& collator,
                                std::vector<LineDate>& dates) {
  dates.resize(lines.size());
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

  if (irregular.empty() && lines.size() >= kNearlySortedFrom) {
    if (std::optional<std::vector<uint32_t>> order =
            NearlySortedOrder(lines, dates, collator)) {
      return *std::move(order);
    }
  }

  // Two stable counting sorts: by text rank, then by month and day.
  const std::vector<uint32_t> rank = RankTexts(lines, dates, dated, collator);
  std::vector<uint32_t> text_rank(lines.size());
  for (size_t i = 0; i < dated.size(); ++i) text_rank[dated[i]] = rank[i];
  CountingSort(dated, dated.size(), [&](uint32_t i) { return text_rank[i]; });
  CountingSort(dated, 10000, [&](uint32_t i) { return dates[i].Number(); });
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

namespace {

void AppendLineViews(std::string_view text,
                     std::vector<std::string_view>& lines) {
  const char* const end = text.data() + text.size();
  const char* start = text.data();
  const char* p = start;
  // Whether any of eight bytes is CR or LF (no CP932 byte of a character
  // is either), by the zero-byte test on the bytes xor each of the two.
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHighs = 0x8080808080808080u;
  const auto has_line_end = [](uint64_t w) {
    const uint64_t cr = w ^ (kOnes * '\r');
    const uint64_t lf = w ^ (kOnes * '\n');
    return (((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighs;
  };
  for (;;) {
    while (end - p >= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      if (has_line_end(w)) break;
      p += 8;
    }
    while (p < end && *p != '\r' && *p != '\n') ++p;
    if (p == end) break;
    lines.emplace_back(start, static_cast<size_t>(p - start));
    const char c = *p++;
    if (c == '\r' && p < end && *p == '\n') ++p;
    start = p;
  }
  if (start < end) lines.emplace_back(start, static_cast<size_t>(end - start));
}

}  // namespace

std::vector<std::string_view> SplitLineViews(std::string_view text) {
  std::vector<std::string_view> lines;
  // A large text is cut after a line end near its middle, and a second
  // thread splits the half after the cut.
  constexpr size_t kLargeText = 1 << 20;
  if (text.size() >= kLargeText) {
    size_t cut = text.find_first_of("\r\n", text.size() / 2);
    if (cut != std::string_view::npos) {
      cut += text[cut] == '\r' && cut + 1 < text.size() && text[cut + 1] == '\n'
                 ? 2
                 : 1;
      std::vector<std::string_view> second;
      std::thread helper;
      try {
        helper = std::thread([&] {
          second.reserve((text.size() - cut) / 32);
          AppendLineViews(text.substr(cut), second);
        });
      } catch (const std::system_error&) {
        AppendLineViews(text, lines);  // no thread to be had: all here
        return lines;
      }
      lines.reserve(text.size() / 32);
      AppendLineViews(text.substr(0, cut), lines);
      helper.join();
      lines.insert(lines.end(), second.begin(), second.end());
      return lines;
    }
  }
  AppendLineViews(text, lines);
  return lines;
}

}  // namespace velta
