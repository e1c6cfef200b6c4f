/*
 * Prints the shown month as a chart on one page. Each entry point sets up a QPrinter for A4
 * landscape with 10 mm margins. PrintMonthChart then opens a painter, lays out the chart for the
 * printable rectangle in device pixels, and paints its draw list with the calendar's fonts. The
 * PDF, dialog and preview paths differ only in where the printer sends its output.
 */
#include "client/reading/month_print.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "calendar/month_chart.h"
#include "calendar/widgets/draw_list_painter.h"

namespace velta {

void SetUpChartPrinter(QPrinter& printer) {
  printer.setResolution(300);
  printer.setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                  QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
  printer.setDocName(QStringLiteral("velta"));
}

bool PrintMonthChart(QPrinter& printer, const TCustomCalendarEx& calendar) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // paintRectPixels at the printer's resolution gives the area inside the margins in device
  // pixels. MonthChart lays itself out to that width and height.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  const DrawList list = MonthChart(calendar, page.width(), page.height());
  PaintDrawList(painter, list, calendar.Fonts(), QPalette());
  // The result of end() tells the caller whether the painting finished.
  return painter.end();
}

bool WriteMonthChartPdf(const QString& path,
                        const TCustomCalendarEx& calendar) {
  QPrinter printer(QPrinter::HighResolution);
  SetUpChartPrinter(printer);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  return PrintMonthChart(printer, calendar);
}

void PrintMonthWithDialog(const TCustomCalendarEx& calendar, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  SetUpChartPrinter(printer);
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("印刷"));
  // Nothing is printed when the dialog is cancelled.
  if (dialog.exec() == QDialog::Accepted) PrintMonthChart(printer, calendar);
}

void PreviewMonth(const TCustomCalendarEx& calendar, QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  SetUpChartPrinter(printer);
  QPrintPreviewDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("印刷プレビュー"));
  QObject::connect(
      &dialog, &QPrintPreviewDialog::paintRequested, &dialog,
      [&calendar](QPrinter* target) { PrintMonthChart(*target, calendar); });
  dialog.resize(1000, 760);
  dialog.exec();
}

}  // namespace velta
