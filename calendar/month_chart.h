// A month as a wall chart: the month grid with every day's entries written
// in its cell, for printing.
#ifndef VELTA_CALENDAR_MONTH_CHART_H_
#define VELTA_CALENDAR_MONTH_CHART_H_

#include <cstdint>

#include "calendar/cal_ex_drawing.h"
#include "calendar/calendar_ex.h"

namespace velta {

// The chart of the month of `calendar`'s current day on a page of `width`
// by `height` pixels: a title "YYYY年M月", a header row of weekday names
// (Sunday first) and one row per week. Each day of the month shows its
// number in its class colour with the rokuyo at the right, then its
// entries and holiday names one per line, cut with "…" at the cell's
// width; when they do not all fit, the last line says how many more there
// are ("ほか3件"). Days of the neighbouring months stay empty and grey.
// Fonts and rules are `calendar`'s; sizes follow the page.
DrawList MonthChart(const TCustomCalendarEx& calendar, int32_t width,
                    int32_t height);

}  // namespace velta

#endif  // VELTA_CALENDAR_MONTH_CHART_H_
