/*
 * Reads the day-line grammar, checks a parsed line against a date, and decodes a line for a year
 * and an asked-for month. ParseDayLine finds the commas with memchr and converts every field
 * before the last comma with ParseNumberField. It then picks the form from how many numbers it
 * got: four or five mean a year is present, and three or five mean an nth weekday. MatchesDate and
 * DecodeDayLine both run a parsed line through YearConditionAllows and NthWeekdayDay. The
 * difference is that MatchesDate takes the weekday of the 1st from its caller, while DecodeDayLine
 * works it out itself with the Julius helpers.
 */
#include "calendar/day_line.h"

#include <cstring>
#include <limits>

#include "calendar/julius.h"

namespace velta {

// The last field is added after the loop, so text after the final separator always counts. "5,3,"
// therefore gives a trailing empty field, and "" gives one empty field.
void SplitFields(std::string_view text, std::vector<std::string>& list,
                 char separator) {
  size_t start = 0;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    if (text[pos] == separator) {
      list.emplace_back(text.substr(start, pos - start));
      start = pos + 1;
    }
  }
  list.emplace_back(text.substr(start));
}

// The value builds up in 64 bits and the loop stops once its magnitude passes INT32_MAX + 1. That
// allows "-2147483648", yet "2147483648" passes the loop and is then rejected by the positive
// bound after the sign.
std::optional<int32_t> ParseDayLineNumber(std::string_view field) {
  size_t pos = 0;
  bool negative = false;
  if (!field.empty() && (field[0] == '+' || field[0] == '-')) {
    negative = field[0] == '-';
    pos = 1;
  }
  // An empty field or a lone sign has no digits and is rejected.
  if (pos == field.size()) return std::nullopt;
  int64_t value = 0;
  for (; pos < field.size(); ++pos) {
    const char c = field[pos];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
      return std::nullopt;
    }
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(value);
}

const char* DayLineProblemText(DayLineProblem problem) {
  switch (problem) {
    case DayLineProblem::kFieldCount:
      return "「,」で区切った項目の数が合いません";
    case DayLineProblem::kNotANumber:
      return "月・日などの数字の項目が数字ではありません"
             "（名前や予定に「,」が入っていませんか）";
    // kNone and kEmpty have no text of their own and land here.
    default:
      return "読み取れません";
  }
}

namespace {

// ParseDayLineNumber with a quick path for the usual one to nine plain
// digits, which cannot overflow.
std::optional<int32_t> ParseNumberField(std::string_view field) {
  // Nine digits reach at most 999,999,999, which fits in int32. Longer fields such as "0000000005"
  // and empty ones go the checked way.
  if (field.empty() || field.size() > 9) return ParseDayLineNumber(field);
  int32_t value = 0;
  for (const char c : field) {
    // A sign or any other non-digit hands the whole field to the full parser. It decides whether
    // the field is a signed number or malformed.
    if (c < '0' || c > '9') return ParseDayLineNumber(field);
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

ParsedDayLine ParseDayLine(std::string_view line) {
  ParsedDayLine parsed;
  if (line.empty()) {
    parsed.problem = DayLineProblem::kEmpty;
    return parsed;
  }
  // Cut the number fields off the front; the rest after the last comma is
  // the text. Up to six commas are looked for: a sixth is one too many.
  size_t comma_at[6];
  size_t commas = 0;
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  // The scan stops at six commas, which is enough to tell five (six fields) from too many without
  // reading the rest of a long line.
  for (const char* at = begin; commas < 6;) {
    const auto* found =
        static_cast<const char*>(std::memchr(at, ',', size_t(end - at)));
    if (found == nullptr) break;
    comma_at[commas++] = size_t(found - begin);
    at = found + 1;
  }
  // Two commas give three fields, the least allowed. Since every comma up to the fifth counts as a
  // separator, a comma inside the text shifts it into a number field. For example, "5,3,a,b" fails
  // with kNotANumber.
  if (commas < 2 || commas > 5) {
    parsed.problem = DayLineProblem::kFieldCount;
    return parsed;
  }
  int32_t numbers[5];
  size_t count = 0;
  size_t start = 0;
  for (size_t i = 0; i < commas; ++i) {
    const auto number =
        ParseNumberField(line.substr(start, comma_at[i] - start));
    if (!number) {
      parsed.problem = DayLineProblem::kNotANumber;
      return parsed;
    }
    numbers[count++] = *number;
    start = comma_at[i] + 1;
  }
  // "1,2,2,x" has commas at 1, 3 and 5, so it gives three numbers. That makes it the nth-weekday
  // form with no year: month 1, nth 2, weekday 2, and text from offset 6.
  const size_t last_comma = comma_at[commas - 1];
  parsed.text_offset = static_cast<uint32_t>(last_comma + 1);
  parsed.has_year = count >= 4;
  parsed.nth_weekday = count == 3 || count == 5;
  const int32_t* rest = numbers;
  if (parsed.has_year) {
    parsed.year = numbers[0];
    parsed.condition = numbers[1];
    rest = numbers + 2;
  }
  parsed.month = rest[0];
  if (parsed.nth_weekday) {
    parsed.nth = rest[1];
    parsed.weekday = rest[2];
  } else {
    parsed.day = rest[1];
  }
  return parsed;
}

bool YearConditionAllows(int32_t limit, int32_t condition, int32_t year) {
  switch (condition) {
    case 0:
      return year == limit;
    case 1:
      return year <= limit;
    case 2:
      return year >= limit;
    default:
      return true;
  }
}

// Example for January 2000, whose 1st is a Saturday (7), asking for the second Monday (K 2, W 2).
// The offset is (2 - 7 + 7) % 7 = 2, and the day is 2 + 14 - 6 = 10. A day past the end of the
// month, such as 34, is returned as it is.
int32_t NthWeekdayDay(int32_t nth, int32_t weekday, int first_weekday) {
  // Truncated remainder, as the day-line rule is written: in [-6, 6].
  const int64_t offset = (int64_t{weekday} - first_weekday + 7) % 7;
  const int64_t day = offset + 7 * int64_t{nth} - 6;
  // With a huge nth, 7 * nth leaves int32 and day 32 is reported, which no real date has.
  if (day < std::numeric_limits<int32_t>::min() ||
      day > std::numeric_limits<int32_t>::max()) {
    return 32;
  }
  return static_cast<int32_t>(day);
}

bool MatchesDate(const ParsedDayLine& line, int32_t year, uint8_t month,
                 uint8_t day, int first_weekday) {
  // The int32 month and day are compared with the promoted 8-bit values, so a line with month 300
  // never matches.
  if (!line.Valid() || line.month != month) return false;
  if (line.has_year && !YearConditionAllows(line.year, line.condition, year)) {
    return false;
  }
  if (!line.nth_weekday) return line.day == day;
  return NthWeekdayDay(line.nth, line.weekday, first_weekday) == day;
}

// Each early return leaves the default of month 13, day 32 and an empty text.
DecodedDayLine DecodeDayLine(std::string_view line, int32_t year,
                             uint8_t wanted) {
  DecodedDayLine decoded;
  const ParsedDayLine parsed = ParseDayLine(line);
  if (!parsed.Valid()) return decoded;
  if (wanted != 0 && parsed.month != wanted) return decoded;
  if (parsed.has_year &&
      !YearConditionAllows(parsed.year, parsed.condition, year)) {
    return decoded;
  }
  if (parsed.nth_weekday) {
    // The weekday of the 1st needs a real month number.
    if (parsed.month < 0 || parsed.month > 255) return decoded;
    const int first = JuliusWeekday(
        DateToJulius(year, static_cast<uint8_t>(parsed.month), 1));
    decoded.day = NthWeekdayDay(parsed.nth, parsed.weekday, first);
  } else {
    decoded.day = parsed.day;
  }
  decoded.month = parsed.month;
  // The day may lie outside the month (for example 34 for a missing fifth weekday); the caller has
  // to check it.
  decoded.text = std::string(line.substr(parsed.text_offset));
  return decoded;
}

}  // namespace velta
