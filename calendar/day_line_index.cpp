/*
 * Builds and queries DayLineIndex. Building parses each line once through Add. Add records the
 * line's text offset, notes lines that cannot match, and files valid lines into fixed_ (plain
 * month and day), dated_ (with a year condition) or weekday_ (nth weekday). Each vector is kept
 * sorted by key with equal keys in list order: by a stable sort after a full build, and by
 * PlaceLast after Append. A query takes the equal_range of its key, checks the conditional entries
 * with MatchesDate, and merges the three ascending runs of positions.
 */
#include "calendar/day_line_index.h"

#include <algorithm>
#include <utility>

#include "calendar/julius.h"

namespace velta {

void DayLineIndex::Build(const LineList& lines) { BuildFrom(lines); }

void DayLineIndex::Build(const std::vector<std::string_view>& lines) {
  BuildFrom(lines);
}

// Clears every vector first, so rebuilding after a change leaves no stale positions.
template <typename Lines>
void DayLineIndex::BuildFrom(const Lines& lines) {
  text_offsets_.clear();
  malformed_.clear();
  fixed_.clear();
  dated_.clear();
  weekday_.clear();
  // Most lines are plain month and day lines: room for all of them, which
  // costs memory only where it is written.
  text_offsets_.reserve(lines.size());
  fixed_.reserve(lines.size());
  // Each element is viewed as a string_view, so one body serves both the std::string and the
  // string_view lists.
  for (const std::string_view line : lines) Add(line, false);
  // Positions are already ascending, so a stable sort by key keeps list
  // order within a key.
  SortByKey(fixed_);
  SortByKey(dated_);
  SortByKey(weekday_);
}

// Below 4096 entries a stable_sort is used. Above that, a counting sort over 65,536 buckets, since
// FixedKey tops out at 255 << 8 | 255 = 65535.
template <typename E>
void DayLineIndex::SortByKey(std::vector<E>& entries) {
  constexpr size_t kCountingFrom = 4096;
  if (entries.size() < kCountingFrom) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const E& a, const E& b) { return a.key < b.key; });
    return;
  }
  // Keys are 16-bit: a counting sort, stable and in linear time.
  std::vector<uint32_t> starts(size_t{1} << 16, 0);
  bool sorted = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    ++starts[entries[i].key];
    // While counting, it also checks whether the keys already ascend; if so, the entries are left
    // alone.
    if (i > 0 && entries[i - 1].key > entries[i].key) sorted = false;
  }
  if (sorted) return;
  uint32_t sum = 0;
  // Turns counts into starting slots. Counts [2, 0, 3] become starts [0, 2, 2].
  for (uint32_t& start : starts) sum += std::exchange(start, sum);
  std::vector<E> out(entries.size());
  // Entries are written in input order, so entries with equal keys keep their relative order and
  // the sort is stable.
  for (E& entry : entries) out[starts[entry.key]++] = std::move(entry);
  entries = std::move(out);
}

// Every line, empty or malformed, gets a text offset. A position is therefore always the line's
// index in the list.
void DayLineIndex::Add(std::string_view text, bool in_order) {
  const ParsedDayLine line = ParseDayLine(text);
  const auto position = static_cast<uint32_t>(text_offsets_.size());
  text_offsets_.push_back(line.text_offset);
  if (!line.Valid()) {
    // Empty lines are counted but neither filed nor reported.
    if (line.problem != DayLineProblem::kEmpty) {
      malformed_.emplace_back(position, line.problem);
    }
    return;
  }
  // A month or day outside 0..255 can never equal a queried 8-bit value.
  if (line.month < 0 || line.month > 255) return;
  const auto month = static_cast<uint8_t>(line.month);
  if (line.nth_weekday) {
    weekday_.push_back({month, position, line});
    if (in_order) PlaceLast(weekday_);
    return;
  }
  if (line.day < 0 || line.day > 255) return;
  const uint32_t key = FixedKey(month, static_cast<uint8_t>(line.day));
  if (line.has_year) {
    dated_.push_back({key, position, line});
    if (in_order) PlaceLast(dated_);
  } else {
    // Plain lines drop their parse, because the key alone decides whether they match.
    fixed_.push_back({key, position});
    if (in_order) PlaceLast(fixed_);
  }
}

void DayLineIndex::Append(const std::string& line) { Add(line, true); }

// std::rotate shifts the entries after the insertion point one step, so each append costs time
// linear in the entries of that vector.
template <typename E>
void DayLineIndex::PlaceLast(std::vector<E>& entries) {
  // The new entry has the highest position: it goes after every entry of
  // its key, which keeps the entries sorted by key and then position.
  const auto last = std::prev(entries.end());
  const auto place = std::upper_bound(
      entries.begin(), last, last->key,
      [](uint32_t key, const E& entry) { return key < entry.key; });
  std::rotate(place, last, entries.end());
}

// equal_range compares in both argument orders, so ByKey gives both the entry-key and the
// key-entry overloads.
template <typename E>
std::pair<typename std::vector<E>::const_iterator,
          typename std::vector<E>::const_iterator>
DayLineIndex::Range(const std::vector<E>& entries, uint32_t key) {
  struct ByKey {
    bool operator()(const E& entry, uint32_t k) const { return entry.key < k; }
    bool operator()(uint32_t k, const E& entry) const { return k < entry.key; }
  };
  return std::equal_range(entries.begin(), entries.end(), key, ByKey{});
}

template <typename Visit>
bool DayLineIndex::VisitDatedMatches(int32_t year, uint8_t month, uint8_t day,
                                     Visit&& visit) const {
  const auto [begin, end] = Range(dated_, FixedKey(month, day));
  for (auto it = begin; it != end; ++it) {
    // A weekday of 0 is passed because MatchesDate reads it only for nth-weekday lines, and these
    // lines have fixed dates.
    if (MatchesDate(it->line, year, month, day, 0) && visit(it->position)) {
      return true;
    }
  }
  return false;
}

template <typename Visit>
bool DayLineIndex::VisitWeekdayMatches(int32_t year, uint8_t month,
                                       uint8_t day, Visit&& visit) const {
  const auto [begin, end] = Range(weekday_, month);
  // With no nth-weekday lines for the month, the weekday of the 1st is never computed.
  if (begin == end) return false;
  const int first = JuliusWeekday(DateToJulius(year, month, 1));
  for (auto it = begin; it != end; ++it) {
    if (MatchesDate(it->line, year, month, day, first) &&
        visit(it->position)) {
      return true;
    }
  }
  return false;
}

void DayLineIndex::Matches(int32_t year, uint8_t month, uint8_t day,
                           std::vector<uint32_t>& out) const {
  // Positions already in out are kept; only the part from start onward is merged.
  const auto start = static_cast<std::ptrdiff_t>(out.size());
  // A plain line filed under the date matches it.
  const auto [begin, end] = Range(fixed_, FixedKey(month, day));
  for (auto it = begin; it != end; ++it) out.push_back(it->position);
  const auto plain_end = static_cast<std::ptrdiff_t>(out.size());
  // Returning false lets both visits run through every match.
  const auto add = [&out](uint32_t position) {
    out.push_back(position);
    return false;
  };
  VisitDatedMatches(year, month, day, add);
  const auto dated_end = static_cast<std::ptrdiff_t>(out.size());
  VisitWeekdayMatches(year, month, day, add);
  // Each kind is in list order; merged, they are the list's order.
  std::inplace_merge(out.begin() + start, out.begin() + plain_end,
                     out.begin() + dated_end);
  std::inplace_merge(out.begin() + start, out.begin() + dated_end, out.end());
}

bool DayLineIndex::AnyMatch(int32_t year, uint8_t month, uint8_t day) const {
  const auto [begin, end] = Range(fixed_, FixedKey(month, day));
  // Returning true stops each visit at its first match. The plain range is checked first and needs
  // no parse.
  const auto any = [](uint32_t) { return true; };
  return begin != end || VisitDatedMatches(year, month, day, any) ||
         VisitWeekdayMatches(year, month, day, any);
}

std::vector<MalformedDayLine> DayLineIndex::Malformed(
    const LineList& lines) const {
  return MalformedOf(lines);
}

std::vector<MalformedDayLine> DayLineIndex::Malformed(
    const std::vector<std::string_view>& lines) const {
  return MalformedOf(lines);
}

// `lines` has to be the list the index was built from. malformed_ ascends by position, so the
// first position past the list ends the loop.
template <typename Lines>
std::vector<MalformedDayLine> DayLineIndex::MalformedOf(
    const Lines& lines) const {
  std::vector<MalformedDayLine> malformed;
  for (const auto& [position, problem] : malformed_) {
    if (position >= lines.size()) break;
    // The stored position is 0-based, so one is added for the line number shown to the user.
    malformed.push_back({position + size_t{1}, std::string(lines[position]),
                         problem});
  }
  return malformed;
}

}  // namespace velta
