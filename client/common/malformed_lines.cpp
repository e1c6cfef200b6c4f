/*
 * Finds schedule lines that ParseDayLine rejects, words a message about them, and keeps
 * MalformedLineReport from repeating itself. Checking a whole list first compares its digest with
 * the last one seen and returns early when they match. Otherwise it lists the bad lines and speaks
 * only when at least one line text was never reported before.
 */
#include "client/common/malformed_lines.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "calendar/day_line.h"
#include "client/common/field_text.h"

namespace velta {

std::vector<MalformedDayLine> FindMalformedLines(const LineList& lines) {
  std::vector<MalformedDayLine> found;
  for (size_t i = 0; i < lines.size(); ++i) {
    const ParsedDayLine parsed = ParseDayLine(lines[i]);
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
  // Example: with 14 bad lines and the default of 10, ten are listed and the tail says 4 more
  // exist.
  const size_t listed = std::min(lines.size(), max_listed);
  for (size_t i = 0; i < listed; ++i) {
    const MalformedDayLine& line = lines[i];
    text += "\n" + std::to_string(line.line_number) +
            "行目: " + ToDisplayText(line.line) + "\n　" +
            DayLineProblemText(line.problem);
  }
  if (lines.size() > listed) {
    text +=
        "\n\nほかに " + std::to_string(lines.size() - listed) + " 行あります。";
  }
  return text;
}

namespace {

// A digest of the lines in order; each line's hash covers its length, so
// that line boundaries count.
uint64_t Digest(const LineList& lines) {
  const std::hash<std::string_view> hash;
  uint64_t digest = lines.size();
  for (const std::string& line : lines) {
    // The running value is xored with the line's hash, multiplied by an odd constant and then
    // increased by the line's length, so both order and line lengths enter the digest.
    digest = (digest ^ hash(line)) * 0x9e3779b97f4a7c15u + line.size();
  }
  return digest;
}

}  // namespace

std::optional<std::string> MalformedLineReport::Check(const LineList& lines) {
  const uint64_t digest = Digest(lines);
  if (last_digest_ == digest) return std::nullopt;
  last_digest_ = digest;
  return Check(FindMalformedLines(lines));
}

std::optional<std::string> MalformedLineReport::Check(
    const std::vector<MalformedDayLine>& found) {
  bool news = false;
  for (const MalformedDayLine& line : found) {
    // insert runs for every line even after news is set, so all of them enter reported_; a text
    // reported once stays quiet at any line number.
    news = reported_.insert(line.line).second || news;
  }
  if (!news) return std::nullopt;
  return DescribeMalformedLines(found);
}

}  // namespace velta
