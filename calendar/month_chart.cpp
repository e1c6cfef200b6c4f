/*
 * Lays out a printable month as a flat DrawList. The list holds a white page, a title band, a
 * weekday header band, then one row of seven cells per week. The grid lines are pushed last, so
 * they lie over the cell fills. Day numbers from julius.h decide which cells belong to the month,
 * and every size is an integer share of the page, so the chart scales with it.
 */
#include "calendar/month_chart.h"

#include <algorithm>
#include <string>
#include <vector>

#include "calendar/day_texts.h"
#include "calendar/old_calendar.h"

namespace velta {
namespace {

constexpr TColor kNeighborFill = 0xF0F0F0;
constexpr TColor kGridColor = 0x808080;

// Every text is elided to its rect. Callers set the string as utf8 or cp932 and may change the
// alignment.
DrawText Text(const TRect& rect, uint8_t font, int32_t height, TColor color,
              TTextAlign align = TTextAlign::kLeftMiddle) {
  DrawText text;
  text.rect = rect;
  text.font_index = font;
  text.cell_height = height;
  text.color = color;
  text.align = align;
  text.elide = true;
  return text;
}

}  // namespace

DrawList MonthChart(const TCustomCalendarEx& calendar, int32_t width,
                    int32_t height) {
  DrawList list;
  // A page with no area gives an empty list.
  if (width <= 0 || height <= 0) return list;
  list.push_back(DrawFill{{0, 0, width, height}, clWhite});
  const int32_t year = calendar.Year();
  const uint8_t month = calendar.Month();
  const TCalExFonts& fonts = calendar.Fonts();

  const int32_t first = DateToJulius(year, month, 1);
  // Weekday 1 is Sunday, so this steps back to the Sunday on or before the 1st. In September 2026
  // the 1st is a Tuesday (weekday 3), so the first cell is two days back.
  const int32_t first_cell = first - (JuliusWeekday(first) - 1);  // Sunday
  const int32_t next = month == 12 ? DateToJulius(year + 1, 1, 1)
                                   : DateToJulius(year, month + 1, 1);
  // Whole weeks from first_cell up to next, rounded up. For September 2026 there are 32 days from
  // that Sunday to October 1, and (32 + 6) / 7 = 5.
  const int32_t weeks = (next - first_cell + 6) / 7;  // 4 to 6

  const int32_t title_height = height * 8 / 100;
  DrawText title =
      Text({0, 0, width, title_height}, kWeekdayFont, title_height * 8 / 10,
           fonts.Weekday().color, TTextAlign::kCenter);
  title.utf8 = std::to_string(year) + "年" + std::to_string(month) + "月";
  list.push_back(std::move(title));

  const int32_t header_top = title_height;
  const int32_t header_height = height * 5 / 100;
  const int32_t grid_top = header_top + header_height;
  // int64 keeps width * c from overflowing, and truncation makes each column end exactly where the
  // next begins.
  const auto column_x = [&](int32_t c) {
    return static_cast<int32_t>(int64_t{width} * c / 7);
  };
  // Rows share height - 1 - grid_top, so the last row line falls on height - 1, inside the page.
  const auto row_y = [&](int32_t r) {
    return grid_top +
           static_cast<int32_t>(int64_t{height - 1 - grid_top} * r / weeks);
  };
  for (int32_t c = 0; c < 7; ++c) {
    const TRect rect{column_x(c), header_top, column_x(c + 1), grid_top};
    list.push_back(DrawFill{rect, clNavy});
    DrawText name = Text(rect, kDayOfWeekFont, header_height * 7 / 10,
                         fonts.DayOfWeek().color, TTextAlign::kCenter);
    name.utf8 = calendar.WeekdayNames()[c];
    list.push_back(std::move(name));
  }

  const int32_t cell_height = row_y(1) - row_y(0);
  // A text line is a seventh of the first row's height and the padding is a fifth of a line. Each
  // is at least one pixel, so text still advances on tiny pages.
  const int32_t line = std::max(cell_height / 7, int32_t{1});
  const int32_t pad = std::max(line / 5, int32_t{1});
  for (int32_t r = 0; r < weeks; ++r) {
    for (int32_t c = 0; c < 7; ++c) {
      const TRect cell{column_x(c), row_y(r), column_x(c + 1), row_y(r + 1)};
      const int32_t julius = first_cell + 7 * r + c;
      if (julius < first || julius >= next) {
        list.push_back(DrawFill{cell, kNeighborFill});
        continue;
      }
      const CivilDate date = JuliusToDate(julius);
      const TRect inner{cell.left + pad, cell.top + pad, cell.right - pad,
                        cell.bottom - pad};
      const uint8_t font = calendar.GetDayFontIndex(year, month, date.day);
      DrawText number =
          Text({inner.left, inner.top, inner.right, inner.top + line}, font,
               line, fonts.Font(font).color);
      number.utf8 = std::to_string(date.day);
      list.push_back(std::move(number));
      // Rokuyo 0 means none. The name shares the number's line, centred in its right third.
      if (const uint8_t rokuyo = calendar.Rules().GetRokuyo(julius);
          rokuyo != 0) {
        DrawText name =
            Text({inner.left, inner.top, inner.right, inner.top + line},
                 kRokuyoFont, line * 3 / 4, fonts.Rokuyo().color);
        name.align = TTextAlign::kCenter;
        name.rect.left = inner.right - (inner.right - inner.left) / 3;
        name.utf8 = RokuyoNames[rokuyo];
        list.push_back(std::move(name));
      }
      const std::vector<std::string> texts =
          SplitCommaText(calendar.GetDayText(year, month, date.day));
      const auto room = static_cast<size_t>(
          std::max((inner.bottom - inner.top) / line - 1, int32_t{0}));
      // When the entries exceed room, one line is kept for the count. For example, 12 entries with
      // room 4 show 3 entries, then "ほか9件".
      const size_t shown =
          texts.size() <= room ? texts.size() : (room > 0 ? room - 1 : 0);
      for (size_t i = 0; i < shown; ++i) {
        const int32_t top = inner.top + line * static_cast<int32_t>(i + 1);
        DrawText entry =
            Text({inner.left, top, inner.right, top + line}, kWeekdayFont,
                 line * 9 / 10, fonts.Weekday().color);
        entry.cp932 = texts[i];
        list.push_back(std::move(entry));
      }
      if (shown < texts.size() && room > 0) {
        const int32_t top = inner.top + line * static_cast<int32_t>(room);
        DrawText more =
            Text({inner.left, top, inner.right, top + line}, kWeekdayFont,
                 line * 9 / 10, fonts.Weekday().color);
        more.utf8 = "ほか" + std::to_string(texts.size() - shown) + "件";
        list.push_back(std::move(more));
      }
    }
  }
  // The grid lines over the cells.
  for (int32_t r = 0; r <= weeks; ++r) {
    list.push_back(DrawLine{0, row_y(r), width, row_y(r), kGridColor});
  }
  for (int32_t c = 0; c <= 7; ++c) {
    // The last column edge falls at x = width, which is off the page, so it is drawn at width - 1.
    const int32_t x = std::min(column_x(c), width - 1);
    list.push_back(DrawLine{x, grid_top, x, row_y(weeks) + 1, kGridColor});
  }
  return list;
}

}  // namespace velta
