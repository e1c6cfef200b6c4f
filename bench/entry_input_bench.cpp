// "反映" of the entry input dialog on lists of 100 and 10,000 lines: the
// proposed list built from the day view's copy, written atomically to
// "velta.tmp" (flushed to disk), the views updated and the week strip
// reloaded from "velta.lst". This is the wait between Enter and the closing
// of the dialog.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "client/entry/entry_input_logic.h"
#include "client/common/main_window_fakes.h"
#include "net/poll_event_loop.h"
#include "schedule/cp932.h"
#include "schedule/line_list.h"

namespace velta {
namespace {

using enum ScheduleView;

LineList MakeList(int count) {
  Cp932Converter converter;
  LineList lines;
  lines.reserve(count);
  for (int i = 0; i < count; ++i) {
    lines.push_back(converter.FromUtf8(
        std::to_string(i % 12 + 1) + "," + std::to_string(i % 28 + 1) +
        ",山田" + std::to_string(i) + "（名古屋支店）出張"));
  }
  return lines;
}

void BM_ApplyEntry(benchmark::State& state) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("velta-entry-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const LineList list = MakeList(static_cast<int>(state.range(0)));
  SaveLines(folder / "velta.lst", list);

  testing::FakeScheduleViews views;
  PollEventLoop loop;
  TClientSettings settings;
  ScheduleReloader reloader(views, folder);
  EntryInputLogic logic(views, reloader, settings, loop, folder);
  int notices = 0;
  logic.SendChange = [&](const ListChange&, const LineList&) { ++notices; };
  for (auto _ : state) {
    state.PauseTiming();
    for (ScheduleView view : {kMonth, kWeek, kDay}) {
      views.SetSpecialDayList(view, list);
    }
    logic.OpenForDay(7, 9);
    logic.SetMemberName("山田");
    logic.SetEntryText("午前半休（本社 第2会議室）");
    state.ResumeTiming();
    benchmark::DoNotOptimize(logic.Apply());
  }
  state.counters["notices"] = notices;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ApplyEntry)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velta

BENCHMARK_MAIN();
