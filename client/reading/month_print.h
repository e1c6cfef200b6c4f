// Printing the shown month as a wall chart, to a printer or a PDF file.
#ifndef VELTA_CLIENT_READING_MONTH_PRINT_H_
#define VELTA_CLIENT_READING_MONTH_PRINT_H_

#include <QString>

#include "calendar/calendar_ex.h"

class QPrinter;
class QWidget;

namespace velta {

// A4 landscape at 300 dpi with 10 mm margins: the page the chart is made
// for (the print dialog may change paper and orientation).
void SetUpChartPrinter(QPrinter& printer);

// Paints the chart of `calendar`'s month (MonthChart) on one page of
// `printer`, sized to its printable area. Returns false when the printer
// cannot be painted on.
bool PrintMonthChart(QPrinter& printer, const TCustomCalendarEx& calendar);

// Writes the chart to the PDF file `path`; false when it cannot be written.
bool WriteMonthChartPdf(const QString& path, const TCustomCalendarEx& calendar);

// The print dialog, then the chart on the chosen printer.
void PrintMonthWithDialog(const TCustomCalendarEx& calendar, QWidget* parent);
// The print preview window of the chart (modal); it can print from there.
void PreviewMonth(const TCustomCalendarEx& calendar, QWidget* parent);

}  // namespace velta

#endif  // VELTA_CLIENT_READING_MONTH_PRINT_H_
