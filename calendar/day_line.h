// The day-line grammar shared by holiday lists and schedule lists.
//
// A day line is a CP932 byte string of comma-separated fields:
//   M,D,text            every year, month M, day D
//   M,W,K,text          every year, the W-th weekday K (1 = Sunday) of month M
//   Y,Q,M,D,text        month M, day D in the years that Q allows (see below)
//   Y,Q,M,W,K,text      the W-th weekday K of month M in the years Q allows
// Q: 0 only year Y, 1 up to Y, 2 from Y on, anything else every year.
// Every field but the last is a decimal integer; a line whose number field is
// not one is malformed and matches no date. Other field counts match nothing.
#ifndef VELTA_CALENDAR_DAY_LINE_H_
#define VELTA_CALENDAR_DAY_LINE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velta {

// A line list: CP932 lines without line ends.
using LineList = std::vector<std::string>;

// Appends the fields of `text` cut at every `separator` byte (empty fields
// included; an empty text gives one empty field).
void SplitFields(std::string_view text, std::vector<std::string>& list,
                 char separator);

// A decimal integer field: an optional sign and one or more digits 0-9,
// nothing else, within the signed 32-bit range.
std::optional<int32_t> ParseDayLineNumber(std::string_view field);

// Why a day line can never match a date.
enum class DayLineProblem : uint8_t {
  kNone,
  kEmpty,       // an empty line
  kFieldCount,  // not 3 to 6 fields
  kNotANumber,  // a field before the text is not a decimal integer
};

// A day line parsed once. The text is the bytes after the last comma.
struct ParsedDayLine {
  DayLineProblem problem = DayLineProblem::kNone;
  bool has_year = false;     // five and six fields
  bool nth_weekday = false;  // four and six fields
  int32_t year = 0;          // Y
  int32_t condition = 0;     // Q
  int32_t month = 0;         // M
  int32_t day = 0;           // D (fixed-date forms)
  int32_t nth = 0;           // W
  int32_t weekday = 0;       // K
  uint32_t text_offset = 0;  // start of the text in the line

  bool Valid() const { return problem == DayLineProblem::kNone; }
};

ParsedDayLine ParseDayLine(std::string_view line);

// Why a line cannot be read, in Japanese UTF-8 for the user
// ("「,」で区切った項目の数が合いません").
const char* DayLineProblemText(DayLineProblem problem);

// Whether year condition `condition` relative to `limit` allows `year`.
bool YearConditionAllows(int32_t limit, int32_t condition, int32_t year);

// The day that "the nth weekday K" names in a month whose first day has
// weekday `first_weekday`: ((K - F + 7) mod 7) + 7W - 6, computed without
// overflow; a value outside the 32-bit range is reported as 32.
int32_t NthWeekdayDay(int32_t nth, int32_t weekday, int first_weekday);

// Whether a parsed line matches (year, month, day). `first_weekday` is the
// weekday of (year, month, 1); it is only read for nth-weekday lines.
bool MatchesDate(const ParsedDayLine& line, int32_t year, uint8_t month,
                 uint8_t day, int first_weekday);

// What a day line gives for year `year` when month `wanted` is asked for
// (0 asks for any month): month 13, day 32 and an empty text when it gives
// nothing, including when it is malformed.
struct DecodedDayLine {
  int32_t month = 13;
  int32_t day = 32;
  std::string text;
};
DecodedDayLine DecodeDayLine(std::string_view line, int32_t year,
                             uint8_t wanted);

}  // namespace velta

#endif  // VELTA_CALENDAR_DAY_LINE_H_
