#include "server/http/web_snapshot.h"

#include <algorithm>

#include "calendar/day_line.h"
#include "schedule/cp932.h"

namespace velta::http {

int WebSnapshot::MemberIndex(std::string_view name) const {
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (members[i] == name) return static_cast<int>(i);
  }
  return -1;
}

std::shared_ptr<const WebSnapshot> BuildSnapshot(const LineList& lines,
                                                 const LineList& member_names,
                                                 std::time_t published,
                                                 std::string id) {
  auto snapshot = std::make_shared<WebSnapshot>();
  snapshot->published = published;
  snapshot->id = std::move(id);
  Cp932Converter converter;
  for (const std::string& name : member_names) {
    if (name.empty()) continue;
    std::string utf8 = converter.ToUtf8(name);
    if (std::find(snapshot->members.begin(), snapshot->members.end(), utf8) ==
        snapshot->members.end()) {
      snapshot->members.push_back(std::move(utf8));
    }
  }
  // Longest names first, so the first prefix found is the longest.
  std::vector<int> by_length(snapshot->members.size());
  for (std::size_t i = 0; i < by_length.size(); ++i) {
    by_length[i] = static_cast<int>(i);
  }
  std::stable_sort(by_length.begin(), by_length.end(), [&](int a, int b) {
    return snapshot->members[a].size() > snapshot->members[b].size();
  });

  snapshot->entries.reserve(lines.size());
  for (const std::string& line : lines) {
    const ParsedDayLine parsed = ParseDayLine(line);
    if (!parsed.Valid() || parsed.has_year || parsed.nth_weekday) continue;
    if (parsed.month < 1 || parsed.month > 12 || parsed.day < 1 ||
        parsed.day > 31) {
      continue;
    }
    WebEntry entry;
    entry.month = parsed.month;
    entry.day = parsed.day;
    entry.entry =
        converter.ToUtf8(std::string_view(line).substr(parsed.text_offset));
    entry.text = entry.entry;
    for (int index : by_length) {
      const std::string& name = snapshot->members[index];
      if (entry.entry.starts_with(name)) {
        entry.member = index;
        entry.text = entry.entry.substr(name.size());
        break;
      }
    }
    snapshot->by_day_[entry.month * 32 + entry.day].push_back(
        static_cast<int>(snapshot->entries.size()));
    snapshot->entries.push_back(std::move(entry));
  }
  return snapshot;
}

}  // namespace velta::http
