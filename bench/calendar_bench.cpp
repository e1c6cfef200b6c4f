// Day-rule queries of one month grid (42 days: class and text of each) with
// schedule lists of growing size.
#include <benchmark/benchmark.h>

#include <string>

#include "calendar/day_rules.h"
#include "calendar/julius.h"

namespace velta {
namespace {

// September 2026 as the month grid shows it: six weeks from Sunday 8/30.
constexpr int32_t kGridYear = 2026;
const int32_t kGridFirst = DateToJulius(2026, 8, 30);

LineList MonthViewHolidays() {
  // The 15 lines of the month view, with ASCII stand-ins for the names.
  return {"1,1,a",  "1999,1,1,15,b", "2000,2,1,2,2,b", "2,11,c",
          "4,29,d", "5,3,e",         "5,4,f",          "5,5,g",
          "7,20,h", "9,15,i",        "1999,1,10,10,j", "2000,2,10,2,2,j",
          "11,3,k", "11,23,l",       "12,23,m"};
}

bool InGrid(int month, int day) {
  const int32_t j = DateToJulius(kGridYear, month, day);
  return j >= kGridFirst && j < kGridFirst + 42;
}

// `count` schedule lines over the days of a leap year; with `skip_grid` none
// falls on a day of the grid, which instead holds two lines of its own.
LineList ScheduleLines(int count, bool skip_grid) {
  LineList lines;
  if (skip_grid) {
    for (int i = 0; i < 42; ++i) {
      const CivilDate d = JuliusToDate(kGridFirst + i);
      for (const char* who : {"yamada", "sato"}) {
        lines.push_back(std::to_string(d.month) + "," + std::to_string(d.day) +
                        "," + who);
      }
    }
  }
  const int32_t jan1 = DateToJulius(2000, 1, 1);
  for (int i = 0, n = 0; n < count; ++i) {
    const CivilDate d = JuliusToDate(jan1 + i % 366);
    if (skip_grid && InGrid(d.month, d.day)) continue;
    lines.push_back(std::to_string(d.month) + "," + std::to_string(d.day) +
                    ",member" + std::to_string(n));
    ++n;
  }
  return lines;
}

void QueryGrid(benchmark::State& state, bool skip_grid,
               THolidayLaw law = hlClassic) {
  DayRules rules;
  rules.SetHolidayLaw(law);
  rules.SetHolidayList(MonthViewHolidays());
  rules.SetSpecialDayList(
      ScheduleLines(static_cast<int>(state.range(0)), skip_grid));
  rules.GetDayKinds(2026, 9, 1);  // builds the indexes
  for (auto _ : state) {
    for (int i = 0; i < 42; ++i) {
      const CivilDate d = JuliusToDate(kGridFirst + i);
      benchmark::DoNotOptimize(rules.GetDayKinds(d.year, d.month, d.day));
      benchmark::DoNotOptimize(rules.GetDayText(d.year, d.month, d.day));
    }
  }
  state.SetItemsProcessed(state.iterations() * 84);
}

// Lines for other days grow; the grid's own days keep two lines each.
void BM_GridQueriesOtherDaysGrow(benchmark::State& state) {
  QueryGrid(state, true);
}
BENCHMARK(BM_GridQueriesOtherDaysGrow)->Arg(100)->Arg(10000)->Arg(100000);

// Lines spread evenly over every day, so each grid day also gets more.
void BM_GridQueriesEvenSpread(benchmark::State& state) {
  QueryGrid(state, false);
}
BENCHMARK(BM_GridQueriesEvenSpread)->Arg(100)->Arg(10000)->Arg(100000);

// The same under the current holiday law, which computes the day's status
// from the law (neighbouring days included) instead of the holiday list.
void BM_GridQueriesCurrentLaw(benchmark::State& state) {
  QueryGrid(state, true, hlCurrent);
}
BENCHMARK(BM_GridQueriesCurrentLaw)->Arg(100)->Arg(100000);

// The one-off cost after a list change: parsing and indexing every line.
void BM_ReindexAfterListChange(benchmark::State& state) {
  const LineList lines = ScheduleLines(static_cast<int>(state.range(0)), false);
  DayRules rules;
  for (auto _ : state) {
    rules.SetSpecialDayList(lines);
    benchmark::DoNotOptimize(rules.GetDayKinds(2026, 9, 1));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReindexAfterListChange)->Arg(100)->Arg(10000)->Arg(100000);

}  // namespace
}  // namespace velta
