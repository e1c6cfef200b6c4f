#include "calendar/day_line_index.h"

#include <algorithm>
#include <utility>

#include "calendar/julius.h"

namespace velta {

void DayLineIndex::Build(const LineList& lines) { BuildFrom(lines); }

void DayLineIndex::Build(const std::vector<std::string_view>& lines) {
  BuildFrom(lines);
}

template <typename Lines>
void DayLineIndex::BuildFrom(const Lines& lines) {
  parsed_.clear();
  fixed_.clear();
  weekday_.clear();
  parsed_.reserve(lines.size());
  fixed_.reserve(lines.size());
  for (const std::string_view line : lines) Add(line);
  // Positions are already ascending, so a stable sort by key keeps list
  // order within a key.
  SortByKey(fixed_);
  SortByKey(weekday_);
}

void DayLineIndex::SortByKey(std::vector<Entry>& entries) {
  constexpr size_t kCountingFrom = 4096;
  if (entries.size() < kCountingFrom) {
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return a.first < b.first; });
    return;
  }
  // Keys are 16-bit: a counting sort, stable and in linear time.
  std::vector<uint32_t> starts(size_t{1} << 16, 0);
  bool sorted = true;
  for (size_t i = 0; i < entries.size(); ++i) {
    ++starts[entries[i].first];
    if (i > 0 && entries[i - 1].first > entries[i].first) sorted = false;
  }
  if (sorted) return;
  uint32_t sum = 0;
  for (uint32_t& start : starts) sum += std::exchange(start, sum);
  std::vector<Entry> out(entries.size());
  for (const Entry& entry : entries) out[starts[entry.first]++] = entry;
  entries = std::move(out);
}

std::vector<DayLineIndex::Entry>* DayLineIndex::Add(std::string_view text) {
  const ParsedDayLine& line = parsed_.emplace_back(ParseDayLine(text));
  // A month or day outside 0..255 can never equal a queried 8-bit value.
  if (!line.Valid() || line.month < 0 || line.month > 255) return nullptr;
  const auto position = static_cast<uint32_t>(parsed_.size() - 1);
  if (line.nth_weekday) {
    weekday_.emplace_back(static_cast<uint32_t>(line.month), position);
    return &weekday_;
  }
  if (line.day >= 0 && line.day <= 255) {
    fixed_.emplace_back(FixedKey(static_cast<uint8_t>(line.month),
                                 static_cast<uint8_t>(line.day)),
                        position);
    return &fixed_;
  }
  return nullptr;
}

void DayLineIndex::Append(const std::string& line) {
  std::vector<Entry>* entries = Add(line);
  if (entries == nullptr) return;
  // The new entry has the highest position: it goes after every entry of
  // its key, which keeps the entries sorted by key and then position.
  const Entry entry = entries->back();
  entries->pop_back();
  const auto place = std::upper_bound(
      entries->begin(), entries->end(), entry,
      [](const Entry& a, const Entry& b) { return a.first < b.first; });
  entries->insert(place, entry);
}

std::pair<std::vector<DayLineIndex::Entry>::const_iterator,
          std::vector<DayLineIndex::Entry>::const_iterator>
DayLineIndex::Range(const std::vector<Entry>& entries, uint32_t key) {
  return std::equal_range(
      entries.begin(), entries.end(), Entry{key, 0},
      [](const Entry& a, const Entry& b) { return a.first < b.first; });
}

template <typename Visit>
bool DayLineIndex::VisitWeekdayMatches(int32_t year, uint8_t month, uint8_t day,
                                       Visit&& visit) const {
  const auto [begin, end] = Range(weekday_, month);
  if (begin == end) return false;
  const int first = JuliusWeekday(DateToJulius(year, month, 1));
  for (auto it = begin; it != end; ++it) {
    if (MatchesDate(parsed_[it->second], year, month, day, first) &&
        visit(it->second)) {
      return true;
    }
  }
  return false;
}

void DayLineIndex::Matches(int32_t year, uint8_t month, uint8_t day,
                           std::vector<uint32_t>& out) const {
  const size_t start = out.size();
  const auto [begin, end] = Range(fixed_, FixedKey(month, day));
  for (auto it = begin; it != end; ++it) {
    if (MatchesDate(parsed_[it->second], year, month, day, 0)) {
      out.push_back(it->second);
    }
  }
  const size_t middle = out.size();
  VisitWeekdayMatches(year, month, day, [&out](uint32_t position) {
    out.push_back(position);
    return false;
  });
  std::inplace_merge(out.begin() + static_cast<std::ptrdiff_t>(start),
                     out.begin() + static_cast<std::ptrdiff_t>(middle),
                     out.end());
}

bool DayLineIndex::AnyMatch(int32_t year, uint8_t month, uint8_t day) const {
  const auto [begin, end] = Range(fixed_, FixedKey(month, day));
  for (auto it = begin; it != end; ++it) {
    if (MatchesDate(parsed_[it->second], year, month, day, 0)) return true;
  }
  return VisitWeekdayMatches(year, month, day, [](uint32_t) { return true; });
}

std::vector<MalformedDayLine> DayLineIndex::Malformed(
    const LineList& lines) const {
  return MalformedOf(lines);
}

std::vector<MalformedDayLine> DayLineIndex::Malformed(
    const std::vector<std::string_view>& lines) const {
  return MalformedOf(lines);
}

template <typename Lines>
std::vector<MalformedDayLine> DayLineIndex::MalformedOf(
    const Lines& lines) const {
  std::vector<MalformedDayLine> malformed;
  for (size_t i = 0; i < parsed_.size() && i < lines.size(); ++i) {
    const DayLineProblem problem = parsed_[i].problem;
    if (problem == DayLineProblem::kNone || problem == DayLineProblem::kEmpty) {
      continue;
    }
    malformed.push_back({i + 1, std::string(lines[i]), problem});
  }
  return malformed;
}

}  // namespace velta
