// The main window's work on each broadcast and each day change, with the
// calendar views' logic (no window): a list of 100 to 10,000 schedule lines
// loaded from "velta.lst" into the three views, and a day change that moves
// all three views.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "calendar/daily_calendar.h"
#include "calendar/monthly_calendar.h"
#include "calendar/weekly_calendar.h"
#include "client/common/calendar_schedule_views.h"
#include "client/main_window/main_window_logic.h"
#include "client/common/main_window_shell.h"
#include "client/settings/memory_settings_store.h"
#include "client/common/schedule_reloader.h"
#include "client/common/server_connection.h"
#include "client/session/server_session.h"
#include "schedule/server_frames.h"
#include "schedule/line_list.h"

namespace velta {
namespace {

// Schedule lines spread over the year, as members write them (ASCII names
// keep the file independent of the encoding helpers).
LineList MakeLines(int count) {
  LineList lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back(std::to_string(i % 12 + 1) + "," +
                    std::to_string(i % 28 + 1) + ",member" +
                    std::to_string(i % 40) + "entry" + std::to_string(i));
  }
  return lines;
}

class NullShell : public MainWindowShell {
 public:
  void SetConnected(bool) override {}
  void SetReadOnly(const std::string&) override {}

 public:
  void SetYearBox(int32_t) override {}
  void SetMonthBox(int) override {}
  std::string YearBoxText() const override { return "2026"; }
  std::string MonthBoxText() const override { return "9"; }
  void SetStatusText(int, const std::string&) override {}
  void SetStatusWidth(int) override {}
  int WindowWidth() const override { return 800; }
  void FocusMonthView() override {}
  void ShowMessage(ShellMessage, const std::string&) override {}
  void SetSettingsCaption(const std::string&) override {}
  void ShowSettingsDialog() override {}
  void CloseWindow() override {}
  bool WindowClosing() const override { return false; }
};

// Hands out scripted receives; sends go nowhere.
class NullConnection : public ServerConnection {
 public:
  std::string Host() const override { return {}; }
  void SetHost(const std::string&) override {}
  std::string Port() const override { return {}; }
  void SetPort(const std::string&) override {}
  void Open() override {}
  void Close() override {}
  void SendText(const std::string&) override {}
  std::string ReceiveText() override { return std::exchange(incoming, {}); }
  std::string incoming;
  std::string LocalHostName() override { return {}; }
  std::string LocalPort() override { return {}; }
};

struct Views {
  Views() {
    month.SetHolidayList(MonthViewHolidayList());
    // Drawn at the main window's default sizes, so every change redraws.
    month.SetClientSize(400, 300);
    week.SetClientSize(800, 218);
    day.SetClientSize(400, 300);
  }
  TMonthlyCalendar month;
  TWeeklyCalendar week;
  TDailyCalendar day;
  CalendarScheduleViews views{month, week, day};
};

void BM_BroadcastReload(benchmark::State& state) {
  const auto folder =
      std::filesystem::temp_directory_path() / "velta-client-bench";
  std::filesystem::create_directories(folder);
  SaveLines(folder / "velta.lst", MakeLines(state.range(0)));
  Views views;
  ScheduleReloader reloader(views.views, folder);
  for (auto _ : state) {
    reloader.BroadcastReceived();
    benchmark::DoNotOptimize(views.day.SpecialDayList().size());
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_BroadcastReload)
    ->Arg(100)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// What a client pays for a change another member made, on a list of
// 100,000 lines: the server's frame "published" arrives and the three views
// load the list once. Compare with BM_ColdLoad, the same client's first
// load of the same list.
void BM_ChangeTakenByClient(benchmark::State& state) {
  const auto folder =
      std::filesystem::temp_directory_path() / "velta-client-bench-change";
  std::filesystem::create_directories(folder);
  LineList lines = MakeLines(state.range(0));
  SaveLines(folder / "velta.lst", lines);
  Views views;
  ScheduleReloader reloader(views.views, folder);
  NullShell shell;
  NullConnection connection;
  ServerSession session(connection, reloader, shell);
  session.Connected();
  connection.incoming = EncodeFrame(kGreetingFrame, {"1", std::string(32, 'a')});
  session.DataArrived();
  bool added = false;
  for (auto _ : state) {
    state.PauseTiming();
    // Another member's line comes and goes.
    if (added) {
      lines.pop_back();
    } else {
      lines.push_back("9,29,member1entry");
    }
    added = !added;
    SaveLines(folder / "velta.lst", lines);
    connection.incoming = EncodeFrame(kPublishedFrame);
    state.ResumeTiming();
    session.DataArrived();
    benchmark::DoNotOptimize(views.day.SpecialDayList().size());
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ChangeTakenByClient)->Arg(100000)->Unit(benchmark::kMillisecond);

// A client's first load of the list into new views.
void BM_ColdLoad(benchmark::State& state) {
  const auto folder =
      std::filesystem::temp_directory_path() / "velta-client-bench-cold";
  std::filesystem::create_directories(folder);
  SaveLines(folder / "velta.lst", MakeLines(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto views = std::make_unique<Views>();
    auto reloader = std::make_unique<ScheduleReloader>(views->views, folder);
    state.ResumeTiming();
    reloader->Connected();
    benchmark::DoNotOptimize(views->day.SpecialDayList().size());
    state.PauseTiming();
    reloader.reset();
    views.reset();
    state.ResumeTiming();
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ColdLoad)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DayChange(benchmark::State& state) {
  Views views;
  for (TCustomCalendarEx* view :
       {static_cast<TCustomCalendarEx*>(&views.month),
        static_cast<TCustomCalendarEx*>(&views.week),
        static_cast<TCustomCalendarEx*>(&views.day)}) {
    view->SetSpecialDayList(MakeLines(state.range(0)));
  }
  NullShell shell;
  TClientSettings settings;
  MemorySettingsStore store;
  NullConnection connection;
  MainWindowLogic logic(views.views, shell, settings, store, connection);
  auto change = [&](int32_t y, uint8_t m, uint8_t d) {
    logic.HandleDayChange(y, m, d);
  };
  views.month.OnDayChange = change;
  views.week.OnDayChange = change;
  views.day.OnDayChange = change;
  int32_t julius = DateToJulius(2026, 9, 1);
  for (auto _ : state) {
    views.day.SetJuliusDay(++julius);  // moves the other two views
    const DrawList drawn = views.month.Render();
    benchmark::DoNotOptimize(drawn);
  }
}
BENCHMARK(BM_DayChange)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velta

BENCHMARK_MAIN();
