// The client's three calendar views on a realistic list of up to 100,000
// lines, sharing one indexed list: making it from the file's text, loading
// it (each event of the main window), "反映" of one entry to the views with
// their redraw, and the same with the proposed list written to "velta.tmp"
// (flushed to disk) as the entry dialog does.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/realistic_list.h"
#include "calendar/indexed_day_list.h"
#include "client/common/calendar_schedule_views.h"
#include "client/common/schedule_reloader.h"
#include "schedule/atomic_file.h"
#include "schedule/line_list.h"

namespace velta {
namespace {

using enum ScheduleView;

class Folder {
 public:
  explicit Folder(size_t lines) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velta-views-XXXXXX")
            .string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    SaveLines(path_ / "velta.lst", MakeRealisticLines(lines));
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Views {
  Views() {
    month.SetHolidayList(MonthViewHolidayList());
    month.SetClientSize(400, 300);
    week.SetClientSize(800, 218);
    day.SetClientSize(400, 300);
    month.SetDate(2024, 3, 5);
    week.SetDate(2024, 3, 5);
    day.SetDate(2024, 3, 5);
  }
  void Redraw() {
    benchmark::DoNotOptimize(month.Render());
    benchmark::DoNotOptimize(week.Render());
    benchmark::DoNotOptimize(day.Render());
  }
  TMonthlyCalendar month;
  TWeeklyCalendar week;
  TDailyCalendar day;
  CalendarScheduleViews views{month, week, day};
};

// A broadcast: the list loaded into the three views.
void BM_BroadcastLoad(benchmark::State& state) {
  Folder folder(static_cast<size_t>(state.range(0)));
  Views views;
  ScheduleReloader reloader(views.views, folder.path());
  for (auto _ : state) {
    reloader.BroadcastReceived();
    views.Redraw();
  }
}
BENCHMARK(BM_BroadcastLoad)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// A new "velta.lst" read into one indexed list, as at start-up and on every
// broadcast whose list changed: splitting its text and indexing the lines.
void BM_ListFromText(benchmark::State& state) {
  const std::string text =
      JoinLines(MakeRealisticLines(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    benchmark::DoNotOptimize(IndexedDayList::FromText(text));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListFromText)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// "反映" in the views: the entry appended to the three views, the week strip
// loading the published list again, and the redraw.
void BM_AppendEntryToViews(benchmark::State& state) {
  Folder folder(static_cast<size_t>(state.range(0)));
  Views views;
  ScheduleReloader reloader(views.views, folder.path());
  reloader.Connected();
  const std::string line = EncodeCp932("3,5,山田出張（大阪）");
  for (auto _ : state) {
    // The broadcast that follows every entry shares one list again.
    state.PauseTiming();
    reloader.BroadcastReceived();
    state.ResumeTiming();
    views.views.AppendSpecialDayLine(kMonth, line);
    views.views.AppendSpecialDayLine(kWeek, line);
    views.views.AppendSpecialDayLine(kDay, line);
    reloader.ReloadWeekStrip();
    views.Redraw();
  }
}
BENCHMARK(BM_AppendEntryToViews)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// The whole local side of "反映": the above plus the proposal written to
// "velta.tmp", as the entry window does it.
void BM_AddEntryWithProposedFile(benchmark::State& state) {
  Folder folder(static_cast<size_t>(state.range(0)));
  Views views;
  ScheduleReloader reloader(views.views, folder.path());
  reloader.Connected();
  const std::string line = EncodeCp932("3,5,山田出張（大阪）");
  for (auto _ : state) {
    state.PauseTiming();
    reloader.BroadcastReceived();
    state.ResumeTiming();
    std::string proposed = JoinLines(views.views.SpecialDayList(kDay));
    proposed += line;
    proposed += "\r\n";
    ReplaceFile(reloader.ProposedListPath(), proposed);
    for (ScheduleView view : {kMonth, kWeek, kDay}) {
      views.views.AppendSpecialDayLine(view, line);
    }
    reloader.ReloadWeekStrip();
    views.Redraw();
  }
}
BENCHMARK(BM_AddEntryWithProposedFile)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velta

BENCHMARK_MAIN();
