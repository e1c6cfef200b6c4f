/*
 * Turns the published CP932 list and member names into the read-only UTF-8 WebSnapshot the pages
 * use, and turns list lines into hex ids and back. BuildSnapshot converts and de-duplicates the
 * names, keeps only yearly month/day lines in range, gives each entry the member whose name is its
 * longest prefix, and files its index in by_day_ under month*32+day, where EntriesOn reads it.
 * LineOfEntryId returns the line EntryId encoded for any non-empty line of at most 1024 bytes
 * without CR or LF.
 */
#include "server/http/web_snapshot.h"

#include <algorithm>

#include "calendar/day_line.h"
#include "schedule/cp932.h"

namespace velta::http {

int WebSnapshot::MemberIndex(std::string_view name) const {
  for (std::size_t i = 0; i < members.size(); ++i) {
    // Exact byte comparison; names are de-duplicated at build time, so the first match is the only
    // one.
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
    // Empty names are skipped; a name equal to an earlier one after conversion is kept once, at
    // its first position.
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
  // Lengths are in UTF-8 bytes; stable_sort keeps user.dat order among equal lengths.
  std::stable_sort(by_length.begin(), by_length.end(), [&](int a, int b) {
    return snapshot->members[a].size() > snapshot->members[b].size();
  });

  snapshot->entries.reserve(lines.size());
  for (const std::string& line : lines) {
    const ParsedDayLine parsed = ParseDayLine(line);
    // Month and day are checked only against 1..12 and 1..31, so a 2/31 line is kept.
    if (!parsed.Valid() || parsed.has_year || parsed.nth_weekday) continue;
    if (parsed.month < 1 || parsed.month > 12 || parsed.day < 1 ||
        parsed.day > 31) {
      continue;
    }
    WebEntry entry;
    entry.id = EntryId(line);
    entry.month = parsed.month;
    entry.day = parsed.day;
    entry.entry =
        converter.ToUtf8(std::string_view(line).substr(parsed.text_offset));
    entry.text = entry.entry;
    // E.g. members "ab" and "abc" with entry "abcX": "abc" is tried first, so member is its index
    // and text is "X"; with no matching prefix member stays -1 and text is the whole entry.
    for (int index : by_length) {
      const std::string& name = snapshot->members[index];
      if (entry.entry.starts_with(name)) {
        entry.member = index;
        entry.text = entry.entry.substr(name.size());
        break;
      }
    }
    // month*32+day is at most 12*32+31 = 415, the last slot of the 13*32 array; the index pushed
    // is the entry's position before push_back.
    snapshot->by_day_[entry.month * 32 + entry.day].push_back(
        static_cast<int>(snapshot->entries.size()));
    snapshot->entries.push_back(std::move(entry));
  }
  return snapshot;
}

std::string EntryId(std::string_view line) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  id.reserve(line.size() * 2);
  for (unsigned char c : line) {
    // Two lowercase digits per byte, high nibble first, so an id is twice the line's length.
    id += kDigits[c >> 4];
    id += kDigits[c & 15];
  }
  return id;
}

std::optional<std::string> LineOfEntryId(std::string_view id) {
  // Empty, odd-length or over 2048-digit ids (lines over 1024 bytes) are refused before decoding.
  if (id.empty() || id.size() % 2 != 0 || id.size() > 2048) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    // Uppercase digits are refused, matching EntryId's lowercase output.
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string line;
  for (std::size_t i = 0; i < id.size(); i += 2) {
    const int high = digit(id[i]);
    const int low = digit(id[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    const char c = static_cast<char>(high * 16 + low);
    // An id holding a CR or LF byte is refused, so a decoded line never contains a line break.
    if (c == '\r' || c == '\n') return std::nullopt;
    line += c;
  }
  return line;
}

}  // namespace velta::http
