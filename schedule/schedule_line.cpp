/*
 * Builds and parses the three-field schedule lines of the list: month, day, then the member name
 * run together with the entry text. ParseScheduleLine checks the field count and both numbers
 * through ParseDecimal. ScheduleEntriesOf uses it to pick a day's entries from a list.
 */
#include "schedule/schedule_line.h"

#include <algorithm>
#include <charconv>

namespace velta {
namespace {

// A decimal integer of ASCII digits only; leading zeros are fine.
std::optional<int> ParseDecimal(std::string_view field) {
  // The digit check comes first because from_chars alone would accept a leading '-' for an int;
  // with it, both "+3" and "-3" are refused.
  if (field.empty() || !std::all_of(field.begin(), field.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return std::nullopt;
  }
  int value = 0;
  const auto [end, error] =
      std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars reports out of range for values past int, e.g. 99999999999, and these give no
  // value.
  if (error != std::errc() || end != field.data() + field.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string MakeScheduleLine(int month, int day, std::string_view member,
                             std::string_view text) {
  std::string line = std::to_string(month) + "," + std::to_string(day) + ",";
  line += member;
  // There is no separator between member and text; a comma in either would make a four-field line
  // that ParseScheduleLine rejects.
  line += text;
  return line;
}

bool IsFieldText(std::string_view text) {
  return text.find_first_of(",\r\n") == std::string_view::npos;
}

std::optional<ScheduleEntry> ParseScheduleLine(std::string_view line) {
  const size_t first = line.find(',');
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = line.find(',', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  // A third comma anywhere in field 3 makes the whole line unreadable.
  if (line.find(',', second + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const auto month = ParseDecimal(line.substr(0, first));
  const auto day = ParseDecimal(line.substr(first + 1, second - first - 1));
  if (!month || !day) return std::nullopt;
  return ScheduleEntry{*month, *day, std::string(line.substr(second + 1))};
}

std::vector<std::string> ScheduleEntriesOf(const LineList& lines, int month,
                                           int day) {
  std::vector<std::string> entries;
  for (const std::string& line : lines) {
    auto entry = ParseScheduleLine(line);
    // Lines that fail to parse are skipped. Month and day compare as numbers, so "05,03" matches 5
    // and 3.
    if (entry && entry->month == month && entry->day == day) {
      entries.push_back(std::move(entry->text));
    }
  }
  return entries;
}

}  // namespace velta
