// The server's journal: what recording one change costs, and how large the
// journal grows over a long run of changes.
//
// The journal commits every change with synchronous=FULL, so its figures
// depend on the file system of the temporary folder (TMPDIR, else /tmp):
// the label names it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/vfs.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/realistic_list.h"
#include "schedule/change_history.h"
#include "schedule/cp932.h"
#include "schedule/line_list.h"
#include "server/journal/journal.h"

namespace velta {
namespace {

namespace fs = std::filesystem;

// A fresh folder in the temporary folder; it goes with the object.
struct TemporaryFolder {
  TemporaryFolder() {
    std::string pattern =
        (fs::temp_directory_path() / "velta_journal_bench_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~TemporaryFolder() { fs::remove_all(path); }
  fs::path path;
};

// "tmpfs", "ext4", ... for the file system that holds `path`.
std::string FileSystemName(const fs::path& path) {
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0) return "?";
  const auto type = static_cast<unsigned long>(info.f_type);
  switch (type) {
    case 0x01021994:
      return "tmpfs";
    case 0xEF53:
      return "ext4";
    case 0x58465342:
      return "xfs";
    case 0x9123683E:
      return "btrfs";
    case 0x794C7630:
      return "overlayfs";
  }
  char hex[32];
  std::snprintf(hex, sizeof(hex), "fs 0x%lx", type);
  return hex;
}

std::uintmax_t SizeOr0(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

fs::path WalPath(const fs::path& journal) {
  return fs::path(journal.string() + "-wal");
}

// Copies everything in the write-ahead log of `journal` into the journal
// and truncates the log, through a connection of its own as another
// program would; aborts when the checkpoint cannot finish.
void CheckpointTruncate(const fs::path& journal) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(journal.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK) {
    std::abort();
  }
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &statement,
                     nullptr);
  // One row: busy, frames in the log, frames checkpointed.
  if (sqlite3_step(statement) != SQLITE_ROW ||
      sqlite3_column_int(statement, 0) != 0) {
    std::abort();
  }
  sqlite3_finalize(statement);
  sqlite3_close_v2(db);
}

// A journal begun (as the server begins it at its first start) with a
// 10,000-line list.
struct BegunJournal {
  BegunJournal() : base(MakeRealisticLines(10000)) {
    Reconcile(journal, base, kStart);
  }
  static constexpr std::int64_t kStart = 1718000000;  // June 2024
  TemporaryFolder folder;
  LineList base;
  Journal journal{folder.path / kJournalFileName, Journal::Mode::kWrite};
};

ChangeRecord Typical(LineList added, LineList removed, std::string_view road) {
  ChangeRecord record;
  record.member = "佐藤";
  record.address = "192.168.1.23";
  record.road = road;
  record.added = std::move(added);
  record.removed = std::move(removed);
  return record;
}

// One change recorded: a line added through the entry window, then (next
// iteration) taken out again through the modify window, in turns.
void BM_JournalAppend(benchmark::State& state) {
  BegunJournal begun;
  const std::string entry = EncodeCp932("6,15,佐藤出張 名古屋");
  ChangeRecord records[] = {Typical({entry}, {}, kRoadEntry.name),
                            Typical({}, {entry}, kRoadModify.name)};
  std::int64_t time = BegunJournal::kStart;
  std::size_t turn = 0;
  for (auto _ : state) {
    ChangeRecord& record = records[turn++ % 2];
    record.time = ++time;
    benchmark::DoNotOptimize(begun.journal.Append(record));
  }
  state.SetLabel(FileSystemName(begun.folder.path));
}
BENCHMARK(BM_JournalAppend)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 100,000 changes on a 10,000-line list, then the size of the journal: as
// it stands (raw_: the journal file and its write-ahead log) and after the
// log is checkpointed into the journal and truncated. bytes_per_change is
// what the changes added to the journal begun with the list (begun).
//
// Arg 0: single-line changes only, an added line and a removed one (a
// random line of the list) in turns.
// Arg 1: every 1,000th change is a month deletion of 300 lines of one
// month; the other changes add two lines for every one they remove, so
// that the list grows slowly (to about 13,000 lines) instead of emptying.
void BM_JournalHundredThousandChanges(benchmark::State& state) {
  const bool month_deletions = state.range(0) != 0;
  constexpr int kChanges = 100000;
  std::uintmax_t begun_bytes = 0, raw_journal = 0, raw_wal = 0,
                 journal_bytes = 0, wal_bytes = 0;
  std::int64_t lines_recorded = 0;
  std::size_t list_size = 0;
  std::string file_system;
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BegunJournal begun;
    LineList list = begun.base;
    const LineList fresh = MakeRealisticLines(kChanges, 7);
    std::size_t next_fresh = 0;
    std::mt19937 random(11);
    const std::string roads[] = {std::string(kRoadEntry.name),
                                 std::string(kRoadModify.name),
                                 std::string(kRoadMonthDeletion.name)};
    const std::string members[] = {"佐藤", "鈴木", "高橋", "田中", "伊藤"};
    int month = 0;
    lines_recorded = 0;
    CheckpointTruncate(begun.journal.Path());
    begun_bytes = SizeOr0(begun.journal.Path());
    state.ResumeTiming();

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kChanges; ++i) {
      ChangeRecord record;
      record.time = BegunJournal::kStart + 30 * i;
      record.member = members[i % 5];
      record.address = "192.168.1." + std::to_string(20 + i % 5);
      if (month_deletions && i % 1000 == 999) {
        // The lines of one month, up to 300 of them.
        month = month % 12 + 1;
        const std::string prefix = std::to_string(month) + ",";
        LineList kept;
        for (std::string& line : list) {
          if (line.starts_with(prefix) && record.removed.size() < 300) {
            record.removed.push_back(std::move(line));
          } else {
            kept.push_back(std::move(line));
          }
        }
        list = std::move(kept);
        record.road = roads[2];
      } else if (month_deletions ? i % 3 != 2 : i % 2 == 0) {
        record.added.push_back(fresh[next_fresh++]);
        list.push_back(record.added.back());
        record.road = roads[0];
      } else {
        const std::size_t at = std::uniform_int_distribution<std::size_t>(
            0, list.size() - 1)(random);
        record.removed.push_back(list[at]);
        list[at] = std::move(list.back());
        list.pop_back();
        record.road = roads[1];
      }
      lines_recorded += static_cast<std::int64_t>(record.added.size() +
                                                  record.removed.size());
      begun.journal.Append(record);
    }

    seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
            .count();
    state.PauseTiming();
    const fs::path path = begun.journal.Path();
    raw_journal = SizeOr0(path);
    raw_wal = SizeOr0(WalPath(path));
    CheckpointTruncate(path);
    journal_bytes = SizeOr0(path);
    wal_bytes = SizeOr0(WalPath(path));
    list_size = list.size();
    file_system = FileSystemName(begun.folder.path);
    state.ResumeTiming();
  }
  const auto counter = [](double value) {
    return benchmark::Counter(value, benchmark::Counter::kDefaults,
                              benchmark::Counter::kIs1024);
  };
  state.counters["raw_journal"] = counter(double(raw_journal));
  state.counters["raw_wal"] = counter(double(raw_wal));
  state.counters["journal"] = counter(double(journal_bytes));
  state.counters["wal"] = counter(double(wal_bytes));
  state.counters["begun"] = counter(double(begun_bytes));
  state.counters["bytes_per_change"] =
      (double(journal_bytes + wal_bytes) - double(begun_bytes)) / kChanges;
  state.counters["bytes_per_line"] =
      (double(journal_bytes + wal_bytes) - double(begun_bytes)) /
      double(lines_recorded);
  state.counters["lines_recorded"] = double(lines_recorded);
  state.counters["list_lines"] = double(list_size);
  state.counters["us_per_append"] = seconds * 1e6 / kChanges;
  state.SetLabel(file_system);
}
BENCHMARK(BM_JournalHundredThousandChanges)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The newest 50 changes as the server hands them to the web side after
// every publish, from a journal of 2,000 single-line changes.
void BM_JournalRecentHistory(benchmark::State& state) {
  BegunJournal begun;
  const LineList fresh = MakeRealisticLines(1000, 7);
  for (int i = 0; i < 2000; ++i) {
    const std::string& line = fresh[static_cast<std::size_t>(i / 2)];
    ChangeRecord record = i % 2 == 0 ? Typical({line}, {}, kRoadEntry.name)
                                     : Typical({}, {line}, kRoadModify.name);
    record.time = BegunJournal::kStart + i;
    begun.journal.Append(record);
  }
  for (auto _ : state) {
    std::vector<ChangeRecord> recent =
        begun.journal.History({"", 0, std::nullopt, 50});
    if (recent.size() != 50) std::abort();
    benchmark::DoNotOptimize(recent);
  }
}
BENCHMARK(BM_JournalRecentHistory)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velta
