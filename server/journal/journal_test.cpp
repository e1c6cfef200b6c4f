/*
 * The tests drive a Journal in a temporary folder. They append changes, reopen the file read-only
 * and rebuild the list as of chosen moments. They also filter history, prune old changes,
 * reconcile the journal against the list file and check the error text for files it cannot use.
 * Times are plain integers, and each test reads results only through Journal's public calls.
 */
#include "server/journal/journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::TempFolder;

// The id is 0 here; the tests take real ids from Append's return value and later from the record
// itself, and the address and road are the same for every change.
ChangeRecord Change(std::int64_t time, std::string member, LineList added,
                    LineList removed) {
  return ChangeRecord{0,         time, std::move(member), "10.0.0.5",
                      "入力画面", std::move(added), std::move(removed)};
}

// Only used where the test does not pin down the order of ListAt's lines; the other ListAt checks
// compare the order as returned.
LineList Sorted(LineList lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(JournalTest, KeepsChangesAndMakesTheListOfAnyMomentAgain) {
  TempFolder folder;
  {
    Journal journal(folder / kJournalFileName, Journal::Mode::kWrite);
    // A fresh journal has no list yet, so this Reconcile starts it from {a,b} at time 50 and
    // reports kBegun.
    EXPECT_EQ(Reconcile(journal, {"1,1,a", "1,2,b"}, 50), Reconciled::kBegun);
    ChangeRecord add = Change(100, "佐藤", {"1,3,c"}, {});
    ChangeRecord remove = Change(200, "鈴木", {}, {"1,1,a"});
    ChangeRecord month = Change(300, "佐藤", {}, {"1,2,b", "1,3,c"});
    EXPECT_EQ(journal.Append(add), 1);
    EXPECT_EQ(journal.Append(remove), 2);
    EXPECT_EQ(journal.Append(month), 3);
  }
  // Opened again, read-only: nothing is lost.
  Journal journal(folder / kJournalFileName, Journal::Mode::kRead);
  // At 150 only the add at 100 applies: {a,b}+c. At 250 the removal at 200 also applies: {b,c}.
  // ListAt() applies all three changes and is empty. At 10, before every change, it is still the
  // starting list.
  EXPECT_EQ(Sorted(journal.ListAt(150)), (LineList{"1,1,a", "1,2,b", "1,3,c"}));
  EXPECT_EQ(journal.ListAt(250), (LineList{"1,2,b", "1,3,c"}));
  EXPECT_EQ(journal.ListAt(), LineList{});
  EXPECT_EQ(journal.ListAt(10), (LineList{"1,1,a", "1,2,b"}));
  EXPECT_EQ(journal.Digest(), ListDigest::Of({}));

  const auto ids = [](const std::vector<ChangeRecord>& records) {
    std::vector<std::int64_t> result;
    for (const ChangeRecord& r : records) result.push_back(r.id);
    return result;
  };
  // History lists newest first; a member filter keeps only that member's records (ids 3 and 1),
  // and a time of 200 keeps the changes at 300 and 200.
  EXPECT_EQ(ids(journal.History({})), (std::vector<std::int64_t>{3, 2, 1}));
  EXPECT_EQ(ids(journal.History({"佐藤"})), (std::vector<std::int64_t>{3, 1}));
  EXPECT_EQ(ids(journal.History({"", 200})), (std::vector<std::int64_t>{3, 2}));
  EXPECT_EQ(ids(journal.History({"", 0, std::pair(1, 3)})),
            (std::vector<std::int64_t>{3, 1}));
  EXPECT_EQ(ids(journal.History({"", 0, std::nullopt, 1})),
            (std::vector<std::int64_t>{3}));
  const std::optional<ChangeRecord> found = journal.Find(3);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->removed, (LineList{"1,2,b", "1,3,c"}));
  EXPECT_EQ(found->member, "佐藤");
  EXPECT_EQ(found->road, "入力画面");
  // No id 4 was ever given, so Find finds nothing.
  EXPECT_FALSE(journal.Find(4));
}

TEST(JournalTest, PruningKeepsTheListsOfTheChangesKept) {
  TempFolder folder;
  Journal journal(folder / kJournalFileName, Journal::Mode::kWrite);
  // Starting list {"1,1,a"} at 10, then five adds at times 100, 200, 300, 400 and 500.
  Reconcile(journal, {"1,1,a"}, 10);
  for (int i = 0; i < 5; ++i) {
    ChangeRecord change =
        Change(100 * (i + 1), "x", {"2," + std::to_string(i) + ",x"}, {});
    journal.Append(change);
  }
  const LineList at300 = journal.ListAt(300);
  const LineList now = journal.ListAt();
  // The changes at 100 and 200 fall before 250, so two go and three stay. Pruning must not change
  // any list that is still reachable.
  EXPECT_EQ(journal.Prune(250), 2);
  EXPECT_EQ(journal.History({}).size(), 3u);
  // The beginning moves to the oldest change kept (300), not to the cut-off of 250.
  EXPECT_EQ(journal.Beginning(), 300);
  EXPECT_EQ(journal.ListAt(300), at300);
  EXPECT_EQ(journal.ListAt(), now);
  EXPECT_EQ(journal.Digest(), ListDigest::Of(now));
  // Nothing left is older than 250, so a repeat prunes nothing.
  EXPECT_EQ(journal.Prune(250), 0);
}

TEST(JournalTest, ReconcileTellsWhichOfJournalAndListWentFirst) {
  TempFolder folder;
  Journal journal(folder / kJournalFileName, Journal::Mode::kWrite);
  Reconcile(journal, {"1,1,a"}, 10);
  ChangeRecord add = Change(20, "x", {"1,2,b"}, {});
  journal.Append(add);
  // The same lines in another order still agree; only the set of lines counts.
  EXPECT_EQ(Reconcile(journal, {"1,2,b", "1,1,a"}, 30), Reconciled::kAgreed);

  // Recorded, but the list was never written: the change goes.
  ChangeRecord unwritten = Change(40, "x", {"1,3,c"}, {"1,1,a"});
  // The journal now says {b,c}, but the list passed below is still {a,b}, as if the file write
  // never happened.
  journal.Append(unwritten);
  EXPECT_EQ(Reconcile(journal, {"1,1,a", "1,2,b"}, 50),
            Reconciled::kForgotUnwritten);
  // The forgotten change is removed from the journal, leaving only the add at 20.
  EXPECT_FALSE(journal.Find(unwritten.id));
  EXPECT_EQ(journal.History({}).size(), 1u);

  // Edited by hand while no server ran: recorded as such.
  EXPECT_EQ(Reconcile(journal, {"1,2,b", "9,9,z"}, 60),
            Reconciled::kRecordedOutside);
  const std::optional<ChangeRecord> outside = journal.Newest();
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->road, "直接編集");
  EXPECT_EQ(outside->added, LineList{"9,9,z"});
  EXPECT_EQ(outside->removed, LineList{"1,1,a"});
  EXPECT_GT(outside->id, unwritten.id);  // an id is never given twice
  EXPECT_EQ(Reconcile(journal, {"9,9,z", "1,2,b"}, 70), Reconciled::kAgreed);
}

TEST(JournalTest, RefusesFilesItCannotUseWithAClearMessage) {
  TempFolder folder;
  const auto message = [](const std::filesystem::path& path,
                          Journal::Mode mode) -> std::string {
    try {
      Journal journal(path, mode);
    } catch (const JournalError& e) {
      return e.what();
    }
    return "";
  };
  // 4096 bytes of 'x' are not an SQLite file at all.
  testing::WriteBytes(folder / "garbage", std::string(4096, 'x'));
  EXPECT_NE(message(folder / "garbage", Journal::Mode::kWrite)
                .find("データベースではないか、壊れています"),
            std::string::npos);

  const auto make_database = [&](const char* name, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((folder / name).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  // A valid SQLite database whose tables are not the journal's.
  make_database("other.db", "CREATE TABLE t(x)");
  EXPECT_NE(message(folder / "other.db", Journal::Mode::kWrite)
                .find("velta の変更履歴ではありません"),
            std::string::npos);

  { Journal made(folder / "newer.journal", Journal::Mode::kWrite); }
  // The journal is made first, then its user_version is raised to 2, which Journal refuses with
  // the newer-version message.
  make_database("newer.journal", "PRAGMA user_version=2");
  EXPECT_NE(message(folder / "newer.journal", Journal::Mode::kWrite)
                .find("新しい版の veltsrv が作った"),
            std::string::npos);

  // Read mode needs an existing file and does not create one, as the next check confirms.
  EXPECT_NE(message(folder / "none.journal", Journal::Mode::kRead)
                .find("がありません"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder / "none.journal"));
}

}  // namespace
}  // namespace velta
