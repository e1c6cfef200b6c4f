/*
 * Keeps the journal of applied changes. DiffLists counts lines as a multiset to find what a change
 * really added and removed, and EncodeHistory and DecodeHistory carry records as CRLF lines of
 * CP932 text. PlanUndo turns a record back into steps against the current list, using DayOf,
 * through ParseScheduleLine, to keep out the old lines of a day that was changed again.
 */
#include "schedule/change_history.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <utility>

#include "schedule/schedule_line.h"

namespace velta {

namespace {

// RoadName searches these in order; every road the header declares is listed.
constexpr ChangeRoad kRoads[] = {
    kRoadEntry, kRoadModify, kRoadMonthDeletion, kRoadOpenFile, kRoadSort,
    kRoadCsv,   kRoadUnreadable, kRoadUndo,   kRoadLink,     kRoadTool, kRoadWeb,
    kRoadBare,  kRoadTidy,   kRoadOutside};

constexpr std::string_view kLineEnd = "\r\n";

// A header field cannot hold the separators of the header.
std::string FieldText(std::string_view text) {
  std::string field(text);
  for (char& c : field) {
    // Applied to CP932 bytes; a trail byte is never below 0x40, so no two-byte character is
    // altered.
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return field;
}

bool ParseInteger(std::string_view digits, std::int64_t& value) {
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Empty text, a leading '+', trailing characters as in "12x", or a value past int64 all fail.
  return !digits.empty() && error == std::errc() &&
         end == digits.data() + digits.size();
}

// The day a line is for, or nothing for a line that names none.
std::optional<std::pair<int, int>> DayOf(std::string_view line) {
  const std::optional<ScheduleEntry> entry = ParseScheduleLine(line);
  if (!entry) return std::nullopt;
  return std::pair(entry->month, entry->day);
}

}  // namespace

std::string RoadName(std::string_view code) {
  for (const ChangeRoad& road : kRoads) {
    if (road.code == code) return std::string(road.name);
  }
  return std::string(code.substr(0, 32));
}

void DiffLists(const LineList& before, const LineList& after, LineList& added,
               LineList& removed) {
  added.clear();
  removed.clear();
  // Each line's count in `before` minus its count in `after`.
  std::unordered_map<std::string_view, long> balance;
  balance.reserve(before.size());
  // The string_view keys point into the lists' own strings, which outlive the map.
  for (const std::string& line : before) ++balance[line];
  for (const std::string& line : after) {
    // A line absent from before gets a zero entry here and so counts as added.
    long& count = balance[line];
    if (count > 0) {
      --count;
    } else {
      added.push_back(line);
    }
  }
  // Walking before from the back takes the last copies of a surplus line: before {a, a} and after
  // {a} leave a balance of 1, so only the second a is removed. The reverse below restores before's
  // order.
  for (auto it = before.rbegin(); it != before.rend(); ++it) {
    long& count = balance[*it];
    if (count > 0) {
      removed.push_back(*it);
      --count;
    }
  }
  std::reverse(removed.begin(), removed.end());
}

std::string EncodeHistory(const std::vector<ChangeRecord>& records,
                          Cp932Converter& converter) {
  std::string text;
  for (const ChangeRecord& record : records) {
    text += '#';
    text += std::to_string(record.id);
    text += '\t';
    text += std::to_string(record.time);
    for (const std::string* field :
         {&record.member, &record.address, &record.road}) {
      text += '\t';
      std::string bytes;
      try {
        bytes = converter.FromUtf8(*field);
      } catch (const EncodingError&) {
        // A field with no CP932 form becomes "?" so the record is still written.
        bytes = "?";
      }
      text += FieldText(bytes);
    }
    text += kLineEnd;
    for (const auto& [sign, lines] :
         {std::pair{'+', &record.added}, std::pair{'-', &record.removed}}) {
      for (const std::string& line : *lines) {
        text += sign;
        text += line;
        text += kLineEnd;
      }
    }
  }
  return text;
}

std::optional<std::vector<ChangeRecord>> DecodeHistory(
    std::string_view text, Cp932Converter& converter) {
  std::vector<ChangeRecord> records;
  while (!text.empty()) {
    const std::size_t end = text.find(kLineEnd);
    // Every line, the last included, must end in CR LF; text ending without one is refused.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + kLineEnd.size());
    if (line.empty()) return std::nullopt;
    if (line[0] == '+' || line[0] == '-') {
      // A '+' or '-' line belongs to the record above it and cannot come first.
      if (records.empty()) return std::nullopt;
      (line[0] == '+' ? records.back().added : records.back().removed)
          .emplace_back(line.substr(1));
      continue;
    }
    if (line[0] != '#') return std::nullopt;
    std::vector<std::string_view> fields;
    std::string_view rest = line.substr(1);
    for (std::size_t tab; (tab = rest.find('\t')) != std::string_view::npos;) {
      fields.push_back(rest.substr(0, tab));
      rest.remove_prefix(tab + 1);
    }
    fields.push_back(rest);
    ChangeRecord record;
    // Exactly five fields are needed: "#1\t2" gives two and is refused.
    if (fields.size() != 5 || !ParseInteger(fields[0], record.id) ||
        !ParseInteger(fields[1], record.time)) {
      return std::nullopt;
    }
    record.member = converter.ToUtf8(fields[2]);
    record.address = converter.ToUtf8(fields[3]);
    record.road = converter.ToUtf8(fields[4]);
    records.push_back(std::move(record));
  }
  return records;
}

UndoPlan PlanUndo(const ChangeRecord& record, const LineList& current) {
  UndoPlan plan;
  std::unordered_map<std::string_view, long> present;
  // Counts of the current lines, used up as added lines are taken out and as removed lines are
  // found already back.
  for (const std::string& line : current) ++present[line];
  std::vector<std::optional<std::pair<int, int>>> replaced_days;
  for (const std::string& line : record.added) {
    long& count = present[line];
    if (count > 0) {
      --count;
      plan.change.steps.push_back(ListChange::Remove(line).steps.front());
    } else {
      plan.not_restored.push_back(line);
      // An added line that is gone was changed since; its day, or nothing for a line naming no
      // day, marks the removed lines it replaced.
      replaced_days.push_back(DayOf(line));
    }
  }
  for (const std::string& line : record.removed) {
    const std::optional<std::pair<int, int>> day = DayOf(line);
    // A missing day never matches, so a removed line naming no day is always considered for
    // putting back. With added 1,5,new, removed 1,5,old and current 1,5,newer, both lines are
    // named and no step is made.
    if (day && std::find(replaced_days.begin(), replaced_days.end(), day) !=
                   replaced_days.end()) {
      plan.not_restored.push_back(line);
      continue;
    }
    long& count = present[line];
    if (count > 0) {
      --count;  // put back already
      continue;
    }
    // Remove steps come first in added order, then Add steps in removed order.
    plan.change.steps.push_back(ListChange::Add(line).steps.front());
  }
  return plan;
}

}  // namespace velta
