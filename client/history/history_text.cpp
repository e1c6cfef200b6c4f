/*
 * Formats change-history records as UTF-8 text for display. Times are shown in local time, and
 * schedule lines as month/day plus text converted by Cp932Converter. A change is shown as its
 * added and removed lines, and there is a notice for an undo that left some lines unrestored.
 */
#include "client/history/history_text.h"

#include "schedule/schedule_line.h"

namespace velta {

std::string HistoryTimeText(std::time_t time) {
  std::tm local{};
  ::localtime_r(&time, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d",
                local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min);
  return text;
}

std::string HistoryLineText(std::string_view line, Cp932Converter& converter) {
  if (const std::optional<ScheduleEntry> entry = ParseScheduleLine(line)) {
    // A line that ParseScheduleLine accepts is shown as month/day and its text, and any other line
    // is converted whole.
    return std::to_string(entry->month) + "/" + std::to_string(entry->day) +
           " " + converter.ToUtf8(entry->text);
  }
  return converter.ToUtf8(line);
}

std::string HistoryContentText(const ChangeRecord& record,
                               Cp932Converter& converter, std::size_t most) {
  std::string text;
  std::size_t shown = 0;
  const std::size_t total = record.added.size() + record.removed.size();
  for (const auto& [sign, lines] : {std::pair{"＋", &record.added},
                                    std::pair{"－", &record.removed}}) {
    for (const std::string& line : *lines) {
      // The limit counts across both lists. With most = 6, 4 added and 5 removed lines show 4 ＋
      // lines and 2 － lines, then "ほか 3 行".
      if (shown == most) break;
      if (shown > 0) text += "　";
      text += sign + HistoryLineText(line, converter);
      ++shown;
    }
  }
  if (shown < total) {
    text += "　ほか " + std::to_string(total - shown) + " 行";
  }
  return text;
}

std::string NotRestoredText(const UndoPlan& plan, Cp932Converter& converter) {
  if (plan.not_restored.empty()) return "";
  std::string text =
      "次の行はその後変更されているため、元に戻せませんでした。ほかの行は元に"
      "戻しました。\n";
  for (const std::string& line : plan.not_restored) {
    text += "\n　" + HistoryLineText(line, converter);
  }
  return text;
}

}  // namespace velta
