// The modification dialog's opening and line lookup, and the month
// overview's navigation, with growing schedule lists.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "client/modify/modify_dialog_logic.h"
#include "client/overview/month_overview_dialog.h"
#include "desktop/fake_platform_ui.h"
#include "schedule/line_list.h"

namespace velta {
namespace {

// A fresh folder holding a "velta.lst" of `count` lines over every day of
// the year (CP932 "山田" + number), removed on destruction.
class ListFolder {
 public:
  explicit ListFolder(int count) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velta-bench-XXXXXX")
            .string();
    path_ = mkdtemp(pattern.data());
    LineList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
      lines.push_back(std::to_string(i % 12 + 1) + "," +
                      std::to_string(i % 28 + 1) + ",\x8E\x52\x93\x63" +
                      std::to_string(i));
    }
    SaveLines(path_ / "velta.lst", lines);
  }
  ~ListFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// 6 June holds every 84th line of a ListFolder list.
constexpr int kMonth = 6;
constexpr int kDay = 6;

// Opening for a day: read, pad, pick, sort and unpad.
void BM_ModifyOpen(benchmark::State& state) {
  ListFolder folder(static_cast<int>(state.range(0)));
  ModifyDialogLogic logic(folder.path());
  for (auto _ : state) {
    logic.Open(kMonth, kDay);
    benchmark::DoNotOptimize(logic.DayList().data());
  }
}
BENCHMARK(BM_ModifyOpen)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Selecting the last day line: a scan of the full list.
void BM_ModifySelectLast(benchmark::State& state) {
  ListFolder folder(static_cast<int>(state.range(0)));
  ModifyDialogLogic logic(folder.path());
  logic.Open(kMonth, kDay);
  if (logic.DayList().empty()) state.SkipWithError("no line on the day");
  const size_t last = logic.DayList().size() - 1;
  for (auto _ : state) {
    logic.Select(last);
    benchmark::DoNotOptimize(logic.RememberedPosition());
  }
}
BENCHMARK(BM_ModifySelectLast)
    ->Arg(100)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// "次の月へ" in the window: reload the list and redraw the five strips,
// painted as the next turn of the event loop paints them.
void BM_OverviewNextMonth(benchmark::State& state) {
  ListFolder folder(static_cast<int>(state.range(0)));
  FakePlatformUi ui;
  TForm5 overview(folder.path(), ui);
  overview.show();
  // Shown on the screen, so that a repaint paints.
  QCoreApplication::processEvents();
  for (auto _ : state) {
    overview.NextMonth();
    for (int strip = 0; strip < MonthOverviewLogic::kStripCount; ++strip) {
      overview.Strip(strip)->repaint();
    }
  }
}
BENCHMARK(BM_OverviewNextMonth)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velta

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  for (const char* face : {"ＭＳ Ｐゴシック", "MS PGothic"}) {
    QFont::insertSubstitutions(face, {"IPAPGothic", "Noto Sans CJK JP"});
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
