/*
 * Splits a day's comma text back into its entries, builds a day's tooltip from the calendar's
 * rules and day text, and places the note mark inside a cell.
 */
#include "calendar/day_texts.h"

#include <algorithm>

#include "calendar/calendar_ex.h"
#include "calendar/comma_text.h"
#include "calendar/old_calendar.h"

namespace velta {

std::vector<std::string> SplitCommaText(std::string_view comma_text) {
  std::vector<std::string> texts;
  if (comma_text.empty()) return texts;
  std::string current;
  bool quoted = false;
  for (size_t i = 0; i < comma_text.size(); ++i) {
    const char c = comma_text[i];
    // The lead-byte test comes first, so a second byte equal to a quote, comma or backslash is
    // copied with its character. A lead byte at the very end is kept as a single byte.
    if (IsShiftJisLeadByte(static_cast<unsigned char>(c)) &&
        i + 1 < comma_text.size()) {
      current += c;
      current += comma_text[++i];
    } else if (quoted) {
      if (c != '"') {
        current += c;
      } else if (i + 1 < comma_text.size() && comma_text[i + 1] == '"') {
        current += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      texts.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  // The last entry is always pushed, so "a," gives "a" and an empty entry.
  texts.push_back(std::move(current));
  return texts;
}

std::vector<TooltipLine> DayTooltip(const TCustomCalendarEx& calendar,
                                    int32_t julius) {
  const CivilDate date = JuliusToDate(julius);
  std::vector<TooltipLine> lines;
  std::string title = std::to_string(date.year) + "年" +
                      std::to_string(date.month) + "月" +
                      std::to_string(date.day) + "日 (" +
                      calendar.WeekdayNames()[JuliusWeekday(julius) - 1] + ")";
  // A rokuyo of 0 adds nothing to the title.
  if (const uint8_t rokuyo = calendar.Rules().GetRokuyo(julius); rokuyo != 0) {
    title += std::string(" ") + RokuyoNames[rokuyo];
  }
  lines.push_back({std::move(title), {}});
  for (std::string& text :
       SplitCommaText(calendar.GetDayText(date.year, date.month, date.day))) {
    lines.push_back({{}, std::move(text)});
  }
  if (calendar.DayHasNote(julius)) lines.push_back({"(詳細メモあり)", {}});
  return lines;
}

TRect NoteMarkRect(const TRect& cell) {
  // A 60x40 cell gives 40/6 = 6, a side of 6. A 3x3 cell gets the minimum of 4 but fails the
  // side+2 test and gets an empty rect.
  const int32_t side = std::clamp(std::min(cell.Width(), cell.Height()) / 6,
                                  int32_t{4}, int32_t{10});
  if (cell.Width() < side + 2 || cell.Height() < side + 2) return {};
  return TRect{cell.right - 1 - side, cell.top + 1, cell.right - 1,
               cell.top + 1 + side};
}

}  // namespace velta
