// Making the web pages and feeds from a published list of 10,000 and
// 100,000 lines (ten members, entries spread over the year): the snapshot
// built at each publish, the month page, the team week and the iCalendar
// feed of all entries and of one member.
#include <benchmark/benchmark.h>

#include <string>

#include "schedule/cp932.h"
#include "server/http/ical_feed.h"
#include "server/http/month_page.h"
#include "server/http/web_snapshot.h"
#include "server/http/week_page.h"

namespace velta::http {
namespace {

// Lines takes name i % 10, word i % 5, month i % 12 + 1 and day i % 28 + 1, so a whole line
// repeats every 420 lines (the least common multiple of 12, 28 and 10); 10,000 lines hold many
// duplicates.
const char* const kNames[] = {"佐藤", "鈴木", "高橋", "田中", "伊藤",
                              "渡辺", "山本", "中村", "小林", "加藤"};
const char* const kWords[] = {"年休", "午前半休", "出張(大阪)",
                              "会議(10時・第1会議室)", "外出(14時戻り)"};
// A fixed today, so the pages and feeds do not change with the clock.
const CivilDate kToday{2026, 12, 12};

// Each line is built as UTF-8 text and converted with EncodeCp932 before it is added.
LineList Lines(int count) {
  LineList lines;
  for (int i = 0; i < count; ++i) {
    const std::string line = std::to_string(i % 12 + 1) + "," +
                             std::to_string(i % 28 + 1) + "," + kNames[i % 10] +
                             kWords[i % 5];
    lines.push_back(EncodeCp932(line));
  }
  return lines;
}

// The same ten names in kNames order, encoded the same way as the lines.
LineList Members() {
  LineList names;
  for (const char* name : kNames) names.push_back(EncodeCp932(name));
  return names;
}

// Only the snapshot build is timed here; the other benchmarks build it once before their loop and
// time just the page or feed.
void BM_Snapshot(benchmark::State& state) {
  const LineList lines = Lines(static_cast<int>(state.range(0)));
  const LineList members = Members();
  for (auto _ : state) {
    benchmark::DoNotOptimize(BuildSnapshot(lines, members, 0, "id"));
  }
}
BENCHMARK(BM_Snapshot)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_MonthPage(benchmark::State& state) {
  auto snapshot = BuildSnapshot(Lines(static_cast<int>(state.range(0))),
                                Members(), 0, "id");
  for (auto _ : state) {
    // December 2026 is the month of kToday.
    benchmark::DoNotOptimize(MonthPage(*snapshot, 2026, 12, kToday));
  }
}
BENCHMARK(BM_MonthPage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WeekPage(benchmark::State& state) {
  auto snapshot = BuildSnapshot(Lines(static_cast<int>(state.range(0))),
                                Members(), 0, "id");
  for (auto _ : state) {
    benchmark::DoNotOptimize(WeekPage(*snapshot, kToday, kToday));
  }
}
BENCHMARK(BM_WeekPage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EntriesFeed(benchmark::State& state) {
  // Called before the snapshot is built and outside the timed loop, so its cost stays out of the
  // figures.
  PrepareCalendarLibrary();
  auto snapshot = BuildSnapshot(Lines(static_cast<int>(state.range(0))),
                                Members(), 0, "id");
  for (auto _ : state) {
    benchmark::DoNotOptimize(EntriesCalendar(*snapshot, kToday));
  }
}
BENCHMARK(BM_EntriesFeed)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

void BM_MemberFeed(benchmark::State& state) {
  PrepareCalendarLibrary();
  auto snapshot = BuildSnapshot(Lines(static_cast<int>(state.range(0))),
                                Members(), 0, "id");
  for (auto _ : state) {
    // The same feed with the extra argument 3, to compare against the full feed in BM_EntriesFeed.
    benchmark::DoNotOptimize(EntriesCalendar(*snapshot, kToday, 3));
  }
}
BENCHMARK(BM_MemberFeed)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velta::http
