// Redraw of the three calendar views with growing schedule lists: the whole
// view rendered into the off-screen image, as after every change.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <string>

#include "calendar/widgets/calendar_widget.h"

namespace velta {
namespace {

// Schedule lines spread over every day of the year (CP932 "山田" + number).
LineList ScheduleLines(int count) {
  // Month is i % 12 + 1 and day i % 28 + 1, so every line names a date that exists in any year; i
  // = 13 gives month 2, day 14, and the trailing number i keeps each line distinct.
  LineList lines;
  lines.reserve(count);
  for (int i = 0; i < count; ++i) {
    lines.push_back(std::to_string(i % 12 + 1) + "," +
                    std::to_string(i % 28 + 1) + ",\x8E\x52\x93\x63" +
                    std::to_string(i));
  }
  return lines;
}

LineList Holidays() {
  return {"1,1,a",  "1,15,b", "2,11,c",  "4,29,d", "5,3,e",   "5,4,f",  "5,5,g",
          "7,20,h", "9,15,i", "10,10,j", "11,3,k", "11,23,l", "12,23,m"};
}

// Configures the view's logic before sizing and showing the widget, then times only Redraw;
// passing the bitmap's bits to DoNotOptimize keeps the drawing from being discarded as unused.
template <typename TWidget>
void RedrawView(benchmark::State& state, int width, int height) {
  TWidget widget;
  auto& logic = widget.Logic();
  // main maps this face name to installed fonts, so text is still drawn where the face itself is
  // absent.
  logic.Fonts().SetFace("ＭＳ Ｐゴシック", -12, -13);
  logic.SetHolidayList(Holidays());
  logic.SetSpecialDayList(ScheduleLines(static_cast<int>(state.range(0))));
  logic.SetDate(2026, 9, 16);
  widget.resize(width, height);
  widget.show();
  for (auto _ : state) {
    widget.Redraw();
    benchmark::DoNotOptimize(widget.Bitmap().constBits());
  }
}

void BM_MonthRedraw(benchmark::State& state) {
  RedrawView<MonthlyCalendarWidget>(state, 350, 250);
}
BENCHMARK(BM_MonthRedraw)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Unlike RedrawView, this sets no font face or holiday list, turns on the rokuyo display, shows a
// 2005 date and runs one list size only.
void BM_MonthRedrawWithRokuyo(benchmark::State& state) {
  MonthlyCalendarWidget widget;
  widget.Logic().SetShowRokuyo(true);
  widget.Logic().SetSpecialDayList(
      ScheduleLines(static_cast<int>(state.range(0))));
  widget.Logic().SetDate(2005, 9, 16);
  widget.resize(350, 250);
  widget.show();
  for (auto _ : state) {
    widget.Redraw();
    benchmark::DoNotOptimize(widget.Bitmap().constBits());
  }
}
BENCHMARK(BM_MonthRedrawWithRokuyo)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_WeekRedraw(benchmark::State& state) {
  RedrawView<WeeklyCalendarWidget>(state, 700, 200);
}
BENCHMARK(BM_WeekRedraw)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_DayRedraw(benchmark::State& state) {
  RedrawView<DailyCalendarWidget>(state, 300, 250);
}
BENCHMARK(BM_DayRedraw)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The logic alone: day classes, texts and geometry of a month grid.
void BM_MonthRenderLogicOnly(benchmark::State& state) {
  // Same setup and client size as BM_MonthRedraw but on the logic object alone, so the gap between
  // the two is the widget's painting.
  TMonthlyCalendar month;
  month.SetHolidayList(Holidays());
  month.SetSpecialDayList(ScheduleLines(static_cast<int>(state.range(0))));
  month.SetDate(2026, 9, 16);
  month.SetClientSize(350, 250);
  for (auto _ : state) benchmark::DoNotOptimize(month.Render());
}
BENCHMARK(BM_MonthRenderLogicOnly)
    ->Arg(100)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velta

int main(int argc, char** argv) {
  // The platform plugin is chosen when QApplication is constructed, so the offscreen default must
  // be set first; a value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  for (const char* face : {"ＭＳ Ｐゴシック", "MS PGothic"}) {
    QFont::insertSubstitutions(face, {"IPAPGothic", "Noto Sans CJK JP"});
  }
  // QApplication strips the arguments Qt recognises from argc and argv, so the benchmark library
  // sees only its own flags, and any leftover ends the run with 1.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
