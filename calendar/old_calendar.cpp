/*
 * Turns "julius,code" table text into an ordered list of old-month start days and answers lookups
 * by binary search; the rokuyo index follows from old month and day by a six-step cycle. Two
 * function-local statics build their tables on first use: the JDOLDCAL table, and an extended one
 * that splices the continuation text onto it. Parse returns an empty table on any bad line, and
 * Lookup answers (0, 0) for such a table, so a corrupt text leaves every day uncovered rather than
 * partly covered.
 */
#include "calendar/old_calendar.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace velta {
namespace {

// Reads one decimal field after skipping blanks and control bytes.
// Advances `pos` past the digits.
std::optional<int64_t> ReadField(std::string_view line, size_t& pos) {
  // Any byte up to the space, such as TAB or other control bytes, counts as a blank.
  while (pos < line.size() && static_cast<unsigned char>(line[pos]) <= ' ') {
    ++pos;
  }
  const size_t start = pos;
  int64_t value = 0;
  while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
    value = value * 10 + (line[pos] - '0');
    // Checked after every digit, so the int64 value goes at most one digit past the int32 range
    // and cannot itself overflow.
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    ++pos;
  }
  // With no digits, as in "-10" or "x", there is no field.
  if (pos == start) return std::nullopt;
  return value;
}

std::optional<OldCalendarTable::Month> ParseLine(std::string_view line) {
  size_t pos = 0;
  const auto day = ReadField(line, pos);
  // The comma must follow the digits directly, since ReadField skips blanks only before a field.
  if (!day || pos >= line.size() || line[pos] != ',') return std::nullopt;
  ++pos;
  const auto code = ReadField(line, pos);
  // The code must end the line and fit in OldDate's byte.
  if (!code || pos != line.size() || *code > 255) return std::nullopt;
  return OldCalendarTable::Month{static_cast<int32_t>(*day),
                                 static_cast<uint8_t>(*code)};
}

const OldCalendarTable& JdOldCal() {
  static const OldCalendarTable table = OldCalendarTable::Parse(kJdOldCalText);
  return table;
}

// JDOLDCAL without its closing line, then the continuation, which starts
// with that same line. Should the two not meet, only JDOLDCAL is used.
const OldCalendarTable& ExtendedTable() {
  static const OldCalendarTable table = [] {
    const auto& base = JdOldCal().months();
    const OldCalendarTable extension =
        OldCalendarTable::Parse(kOldCalExtensionText);
    const auto& more = extension.months();
    if (base.empty() || more.empty() ||
        more.front().first_day != base.back().first_day ||
        more.front().code != base.back().code) {
      return JdOldCal();
    }
    // The base's closing line is dropped because the continuation begins with that same entry;
    // keeping both would break the strict increase.
    std::vector<OldCalendarTable::Month> months(base.begin(), base.end() - 1);
    months.insert(months.end(), more.begin(), more.end());
    return OldCalendarTable(std::move(months));
  }();
  return table;
}

}  // namespace

OldCalendarTable OldCalendarTable::Parse(std::string_view text) {
  std::vector<Month> months;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    if (line.empty()) continue;
    const auto month = ParseLine(line);
    if (!month) return OldCalendarTable();
    // An equal or smaller start day rejects the whole text.
    if (!months.empty() && month->first_day <= months.back().first_day) {
      return OldCalendarTable();
    }
    months.push_back(*month);
  }
  return OldCalendarTable(std::move(months));
}

OldDate OldCalendarTable::Lookup(int32_t julius) const {
  // The last entry only closes the month before it, so a single entry covers nothing and the
  // closing day itself is uncovered.
  if (months_.size() < 2) return {};
  if (julius < months_.front().first_day) return {};
  if (julius >= months_.back().first_day) return {};
  // The first month that starts after `julius`; the one before it holds it.
  const auto next = std::upper_bound(
      months_.begin(), months_.end(), julius,
      [](int32_t j, const Month& m) { return j < m.first_day; });
  const Month& month = *(next - 1);
  return {month.code, static_cast<uint8_t>(julius - month.first_day + 1)};
}

OldDate OldCalendarDate(int32_t julius) { return JdOldCal().Lookup(julius); }

void OldCalendarDate(int32_t julius, uint8_t& month, uint8_t& day) {
  const OldDate date = OldCalendarDate(julius);
  month = date.month;
  day = date.day;
}

OldDate ExtendedOldCalendarDate(int32_t julius) {
  return ExtendedTable().Lookup(julius);
}

uint8_t ExtendedRokuyo(int32_t julius) {
  return RokuyoOfOldDate(ExtendedOldCalendarDate(julius));
}

uint8_t RokuyoOfOldDate(OldDate date) {
  if (date.month == 0) return 0;
  const int month = date.month > 100 ? date.month - 100 : date.month;
  // Old 12/1 gives (11 + 0) % 6 + 1 = 6; leap month 105, day 1, counts as month 5 and gives (4 +
  // 0) % 6 + 1 = 5.
  return static_cast<uint8_t>(((month - 1) + (date.day - 1)) % 6 + 1);
}

uint8_t Rokuyo(int32_t julius) {
  return RokuyoOfOldDate(OldCalendarDate(julius));
}

}  // namespace velta
