// The list sort on a realistic "velta.lst": SortListFile on files of up to
// 100,000 schedule lines (about 3 MB), next to "LC_ALL=C sort" on the same
// file as a yardstick for what reading, sorting and writing it costs.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/realistic_list.h"
#include "schedule/cp932.h"
#include "schedule/line_list.h"
#include "schedule/list_collator.h"
#include "schedule/list_csv.h"
#include "schedule/list_search.h"
#include "schedule/list_sort.h"

namespace velta {
namespace {

// Unsorted schedule lines as members write them (realistic_list.h).
LineList MakeLines(size_t count) { return MakeRealisticLines(count); }

class ListFile {
 public:
  explicit ListFile(size_t count) : lines_(MakeLines(count)) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velta-bench-XXXXXX")
            .string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    folder_ = pattern;
    Reset();
  }
  ~ListFile() { std::filesystem::remove_all(folder_); }

  // Puts the unsorted lines back into the file.
  void Reset() { SaveLines(path(), lines_); }
  std::filesystem::path path() const { return folder_ / "velta.lst"; }
  std::filesystem::path folder() const { return folder_; }
  size_t bytes() const { return JoinLines(lines_).size(); }

 private:
  LineList lines_;
  std::filesystem::path folder_;
};

void BM_SortListFile(benchmark::State& state) {
  ListFile file(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    file.Reset();
    state.ResumeTiming();
    SortListFile(file.path());
  }
  state.SetComplexityN(state.range(0));
  state.counters["bytes"] = static_cast<double>(file.bytes());
}
BENCHMARK(BM_SortListFile)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oNLogN);

// The in-memory part alone: collation keys and the sort.
void BM_SortListLines(benchmark::State& state) {
  const LineList lines = MakeLines(static_cast<size_t>(state.range(0)));
  ListCollator collator;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SortListLines(lines, collator));
  }
}
BENCHMARK(BM_SortListLines)->Arg(100000)->Unit(benchmark::kMillisecond);

// The system's byte-order sort on the same file, for comparison.
void BM_LcAllCSort(benchmark::State& state) {
  ListFile file(static_cast<size_t>(state.range(0)));
  const std::string command = "LC_ALL=C sort -o '" +
                              (file.folder() / "sorted.lst").string() + "' '" +
                              file.path().string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("sort failed");
      break;
    }
  }
}
BENCHMARK(BM_LcAllCSort)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The search window searches again at every typed character: the whole
// list folded and matched once per keystroke.
void BM_SearchList(benchmark::State& state) {
  const LineList lines = MakeLines(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(SearchList(lines, "田中 出張", 4));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SearchList)->Arg(3000)->Unit(benchmark::kMillisecond);

// The CSV table of a whole list for a spreadsheet.
void BM_ExportListCsv(benchmark::State& state) {
  const LineList lines = MakeLines(static_cast<size_t>(state.range(0)));
  Cp932Converter converter;
  const std::vector<std::string> names = {converter.FromUtf8("田中"),
                                          converter.FromUtf8("佐々木")};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ExportListCsv(lines, names, std::nullopt, CsvEncoding::kShiftJis));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ExportListCsv)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velta

BENCHMARK_MAIN();
