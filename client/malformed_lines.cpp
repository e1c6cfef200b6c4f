/*
 * Finds the lines of a day list that ParseDayLine rejects and turns them into a Japanese warning
 * for the user. FindMalformedLines collects each rejected line with its 1-based number and
 * problem. DescribeMalformedLines lists up to a given count of them. MalformedLineReport::Check
 * remembers the line texts it has already reported in reported_, and returns a message only when a
 * rejected text appears that it has not reported before.
 */
#include "client/malformed_lines.h"

#include <algorithm>
#include <utility>

#include "calendar/day_line.h"
#include "client/field_text.h"

namespace velta {
namespace {

// Gives the user-facing reason for a problem; any problem without its own case, including ones
// added later, gets the generic "cannot read" text.
const char* Reason(DayLineProblem problem) {
  switch (problem) {
    case DayLineProblem::kFieldCount:
      return "「,」で区切った項目の数が合いません";
    case DayLineProblem::kNotANumber:
      return "月・日などの数字の項目が数字ではありません"
             "（名前や予定に「,」が入っていませんか）";
    default:
      return "読み取れません";
  }
}

}  // namespace

std::vector<MalformedDayLine> FindMalformedLines(const LineList& lines) {
  std::vector<MalformedDayLine> found;
  for (size_t i = 0; i < lines.size(); ++i) {
    const ParsedDayLine parsed = ParseDayLine(lines[i]);
    // Blank lines are skipped like valid ones, so an empty line never appears in the report.
    if (parsed.Valid() || parsed.problem == DayLineProblem::kEmpty) continue;
    found.push_back({i + 1, lines[i], parsed.problem});
  }
  return found;
}

std::string DescribeMalformedLines(const std::vector<MalformedDayLine>& lines,
                                   size_t max_listed) {
  std::string text =
      "予定リストに読み取れない行があります。"
      "これらの行はカレンダーに表示されません。\n";
  // With 12 bad lines and max_listed 10, ten are listed and the tail says 2 more remain.
  const size_t listed = std::min(lines.size(), max_listed);
  for (size_t i = 0; i < listed; ++i) {
    const MalformedDayLine& line = lines[i];
    text += "\n" + std::to_string(line.line_number) +
            "行目: " + ToDisplayText(line.line) + "\n　" + Reason(line.problem);
  }
  if (lines.size() > listed) {
    text +=
        "\n\nほかに " + std::to_string(lines.size() - listed) + " 行あります。";
  }
  return text;
}

std::optional<std::string> MalformedLineReport::Check(const LineList& lines) {
  const std::vector<MalformedDayLine> found = FindMalformedLines(lines);
  bool news = false;
  for (const MalformedDayLine& line : found) {
    // The insert stays on the left of the || so it runs for every line; set.insert().second is
    // true only for a text not yet reported. Repeats are found by text, so the same text on
    // another line number does not count as new.
    news = reported_.insert(line.line).second || news;
  }
  if (!news) return std::nullopt;
  // Once anything is new, every bad line is described again, including those reported earlier.
  return DescribeMalformedLines(found);
}

}  // namespace velta
