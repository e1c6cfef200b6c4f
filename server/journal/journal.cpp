/*
 * Keeps the history of list changes in one SQLite file with four tables: changes, their added and
 * removed lines, the base list, and settings. Open checks the file's application id and version
 * and, in write mode, makes the schema on an empty file. Every write runs in an IMMEDIATE
 * transaction that Fail's callers roll back before throwing JournalError. ListAt and Prune rebuild
 * a list by replaying changes onto the base lines through ListBuilder. digest_ caches the digest
 * of the newest list, and ReadDigest refreshes it after SetBase, Forget and Prune; Append sets it
 * only once its commit succeeds. Reconcile uses that digest at startup to match the journal to the
 * list file.
 */
#include "server/journal/journal.h"

#include <sqlite3.h>

#include <algorithm>
#include <unordered_map>

#include "schedule/schedule_line.h"

namespace velta {

namespace {

// "Velt": tells our databases from others.
constexpr int kApplicationId = 0x56656c74;

// Each change row stores the digest of the list after it. Line rows hang off a change by id, with
// `added` 1 or 0 and `seq` giving their order. Base rows are ordered by seq.
constexpr const char* kSchema = R"(
CREATE TABLE change(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  time INTEGER NOT NULL,
  member TEXT NOT NULL,
  address TEXT NOT NULL,
  road TEXT NOT NULL,
  digest BLOB NOT NULL);
CREATE INDEX change_time ON change(time);
CREATE TABLE line(
  change INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  added INTEGER NOT NULL,
  text BLOB NOT NULL,
  PRIMARY KEY(change, seq)) WITHOUT ROWID;
CREATE TABLE base(seq INTEGER PRIMARY KEY, text BLOB NOT NULL);
CREATE TABLE setting(key TEXT PRIMARY KEY, value BLOB NOT NULL);
)";

// Its presence in `setting` is what HasBase tests, so it marks a begun journal.
constexpr char kBaseDigest[] = "base-digest";
// Holds a time as decimal text; Beginning parses it when no change is left.
constexpr char kBaseTime[] = "base-time";

// One prepared statement; finalised when it goes.
class Statement {
 public:
  // A preparation error is kept in code_, and Step returns it in place of stepping, so callers see
  // the failure at their first Step.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    code_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  // sqlite3_finalize on a null statement is a no-op, so a failed prepare is fine here.
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  int Prepared() const { return code_; }
  void Bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
  }
  void BindText(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` may go away before Step.
    sqlite3_bind_text(stmt_, index, value.data(),
                      static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  void BindBlob(int index, std::string_view value) {
    sqlite3_bind_blob(stmt_, index, value.data(),
                      static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return code_ == SQLITE_OK ? sqlite3_step(stmt_) : code_; }
  // Bindings are cleared as well as the statement reset, so a loop starts each row from unbound
  // parameters.
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  bool Null(int column) {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
  }
  std::int64_t Integer(int column) {
    return sqlite3_column_int64(stmt_, column);
  }
  // Reads any column as raw bytes; a NULL column yields an empty string.
  std::string Bytes(int column) {
    const void* data = sqlite3_column_blob(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return data == nullptr ? std::string()
                           : std::string(static_cast<const char*>(data),
                                         static_cast<std::size_t>(size));
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int code_ = SQLITE_OK;
};

// Applies a record to a list kept as slots, so that a long run of changes
// costs what its lines cost.
class ListBuilder {
 public:
  // lines_ keeps every line ever seen and alive_ flags the ones still present. slots_ maps a
  // line's text to the indices of its live copies, so duplicates each keep their own index.
  explicit ListBuilder(LineList lines) : lines_(std::move(lines)) {
    alive_.assign(lines_.size(), true);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      slots_[lines_[i]].push_back(i);
    }
  }
  // Removals run before additions. A removal kills the newest live copy of that text: with "a" at
  // 0 and 5, removing "a" clears 5. A removed line with no live copy is skipped.
  void Apply(const ChangeRecord& record) {
    for (const std::string& line : record.removed) {
      auto it = slots_.find(line);
      if (it == slots_.end() || it->second.empty()) continue;
      alive_[it->second.back()] = false;
      it->second.pop_back();
    }
    for (const std::string& line : record.added) {
      slots_[line].push_back(lines_.size());
      lines_.push_back(line);
      alive_.push_back(true);
    }
  }
  // Survivors keep their insertion order, with added lines after the base. Lines are moved out, so
  // the builder is spent afterwards.
  LineList Take() {
    LineList result;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (alive_[i]) result.push_back(std::move(lines_[i]));
    }
    return result;
  }

 private:
  LineList lines_;
  std::vector<bool> alive_;
  std::unordered_map<std::string, std::vector<std::size_t>> slots_;
};

}  // namespace

Journal::Journal(std::filesystem::path path, Mode mode)
    : path_(std::move(path)) {
  try {
    Open(mode);
  } catch (...) {
    // The destructor does not run when the constructor throws, so the handle is closed here.
    // Closing a null handle does nothing.
    sqlite3_close_v2(db_);
    throw;
  }
}

void Journal::Open(Mode mode) {
  const int flags = mode == Mode::kRead
                        ? SQLITE_OPEN_READONLY
                        : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  // A missing file is refused up front with its own message rather than the open's error.
  if (mode == Mode::kRead && !std::filesystem::exists(path_)) {
    throw JournalError("変更履歴 " + path_.string() + " がありません");
  }
  const int opened = sqlite3_open_v2(path_.c_str(), &db_,
                                     flags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (opened != SQLITE_OK) Fail("を開けません", opened);
  // Waits up to 5000 ms for locks held by another connection before a statement reports busy.
  sqlite3_busy_timeout(db_, 5000);

  std::int64_t application = 0, version = 0, tables = 0;
  {
    // A count of 0 tables means an empty or new file, whatever its id and version.
    Statement read(db_,
                   "SELECT (SELECT application_id FROM pragma_application_id),"
                   " (SELECT user_version FROM pragma_user_version),"
                   " (SELECT count(*) FROM sqlite_master)");
    const int step = read.Step();
    if (step != SQLITE_ROW) Fail("を読めません", step);
    application = read.Integer(0);
    version = read.Integer(1);
    tables = read.Integer(2);
  }
  // An empty database passes whatever its id; a non-empty one must carry kApplicationId.
  if (tables != 0 && application != kApplicationId) {
    throw JournalError(path_.string() + " は velta の変更履歴ではありません");
  }
  if (version > kVersion) {
    throw JournalError("変更履歴 " + path_.string() +
                       " はこれより新しい版の veltsrv が作ったものです。この版"
                       "では読み書きできません（新しい版をお使いください）");
  }
  if (mode == Mode::kWrite) {
    Execute("PRAGMA journal_mode=WAL");
    Execute("PRAGMA synchronous=FULL");
    // Schema, id and version are set in one transaction, so a crash leaves the file either empty
    // or complete.
    if (tables == 0) {
      Execute("BEGIN IMMEDIATE");
      Execute(kSchema);
      Execute(("PRAGMA application_id=" + std::to_string(kApplicationId))
                  .c_str());
      Execute(("PRAGMA user_version=" + std::to_string(kVersion)).c_str());
      Execute("COMMIT");
    }
  } else if (tables == 0) {
    throw JournalError(path_.string() + " は velta の変更履歴ではありません");
  }
  ReadDigest();
}

Journal::~Journal() { sqlite3_close_v2(db_); }

void Journal::Fail(const std::string& doing, int code) {
  std::string reason;
  // Masking to the low byte turns extended codes into their primary code, e.g.
  // SQLITE_BUSY_SNAPSHOT counts as SQLITE_BUSY.
  switch (code & 0xff) {
    case SQLITE_FULL:
      reason = "ディスクがいっぱいです";
      break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN:
      reason = "読み書きする権限がないか、開けないファイルです";
      break;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      reason = "データベースではないか、壊れています";
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      reason = "ほかのプログラムが使っています";
      break;
    default:
      // Prefers the connection's own message and falls back to the generic text for the code when
      // no connection is open.
      reason = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  }
  throw JournalError("変更履歴 " + path_.string() + " " + doing + "（" +
                     reason + "）");
}

void Journal::Execute(const char* sql) {
  const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) {
    // The message is "cannot read" only when the SQL starts with SELECT. The ROLLBACK check keeps
    // a failing ROLLBACK from being tried twice.
    const bool writing = std::string_view(sql).rfind("SELECT", 0) != 0;
    if (std::string_view(sql) != "ROLLBACK") {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Fail(writing ? "に書き込めません" : "を読めません", code);
  }
}

// Takes the newest change's stored digest, or else the base digest, or else a default ListDigest;
// unparsable bytes also give the default.
void Journal::ReadDigest() {
  Statement newest(db_, "SELECT digest FROM change ORDER BY id DESC LIMIT 1");
  const int step = newest.Step();
  if (step == SQLITE_ROW) {
    digest_ = ListDigest::FromBytes(newest.Bytes(0)).value_or(ListDigest{});
    return;
  }
  if (step != SQLITE_DONE) Fail("を読めません", step);
  digest_ = ListDigest::FromBytes(Setting(kBaseDigest).value_or(""))
                .value_or(ListDigest{});
}

bool Journal::HasBase() { return Setting(kBaseDigest).has_value(); }

// Base rows and base digest are replaced in one transaction. ReadDigest then still prefers the
// newest change's digest if any change exists.
void Journal::SetBase(const LineList& lines) {
  Execute("BEGIN IMMEDIATE");
  Execute("DELETE FROM base");
  {
    Statement insert(db_, "INSERT INTO base(seq, text) VALUES(?, ?)");
    for (std::size_t i = 0; i < lines.size(); ++i) {
      insert.Bind(1, static_cast<std::int64_t>(i));
      insert.BindBlob(2, lines[i]);
      const int step = insert.Step();
      if (step != SQLITE_DONE) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        Fail("に書き込めません", step);
      }
      insert.Reset();
    }
  }
  const ListDigest digest = ListDigest::Of(lines);
  {
    Statement set(db_,
                  "INSERT OR REPLACE INTO setting(key, value) VALUES(?, ?)");
    set.BindText(1, kBaseDigest);
    set.BindBlob(2, digest.Bytes());
    const int step = set.Step();
    if (step != SQLITE_DONE) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      Fail("に書き込めません", step);
    }
  }
  Execute("COMMIT");
  ReadDigest();
}

std::int64_t Journal::Append(ChangeRecord& record) {
  // The new digest comes from the cached one. digest_ itself is changed only after COMMIT, so a
  // throw leaves it as it was.
  ListDigest after = digest_;
  after.Remove(record.removed);
  after.Add(record.added);
  Execute("BEGIN IMMEDIATE");
  // Fail never returns, so a failed step ends Append here after the rollback.
  const auto failed = [this](int code) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    Fail("に書き込めません", code);
  };
  {
    Statement insert(db_,
                     "INSERT INTO change(time, member, address, road, digest)"
                     " VALUES(?, ?, ?, ?, ?)");
    insert.Bind(1, record.time);
    insert.BindText(2, record.member);
    insert.BindText(3, record.address);
    insert.BindText(4, record.road);
    insert.BindBlob(5, after.Bytes());
    if (const int step = insert.Step(); step != SQLITE_DONE) failed(step);
  }
  // The new change's id, bound as `change` on each line row.
  record.id = sqlite3_last_insert_rowid(db_);
  {
    Statement insert(db_,
                     "INSERT INTO line(change, seq, added, text)"
                     " VALUES(?, ?, ?, ?)");
    std::int64_t seq = 0;
    // Added lines take seq first and removed lines continue after them: 2 added and 1 removed give
    // seq 0 and 1 with added=1, then seq 2 with added=0.
    for (const auto& [added, lines] :
         {std::pair{1, &record.added}, std::pair{0, &record.removed}}) {
      for (const std::string& line : *lines) {
        insert.Bind(1, record.id);
        insert.Bind(2, seq++);
        insert.Bind(3, added);
        insert.BindBlob(4, line);
        if (const int step = insert.Step(); step != SQLITE_DONE) failed(step);
        insert.Reset();
      }
    }
  }
  Execute("COMMIT");
  digest_ = after;
  return record.id;
}

// Deletes the lines first and then the change, in one transaction. ReadDigest then takes the
// digest of whichever change is newest afterwards.
void Journal::Forget(std::int64_t id) {
  Execute("BEGIN IMMEDIATE");
  for (const char* sql : {"DELETE FROM line WHERE change = ?",
                          "DELETE FROM change WHERE id = ?"}) {
    Statement remove(db_, sql);
    remove.Bind(1, id);
    if (const int step = remove.Step(); step != SQLITE_DONE) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      Fail("に書き込めません", step);
    }
  }
  Execute("COMMIT");
  ReadDigest();
}

// `where` is pasted into the SQL and its ? marks are bound in order from `values`; a limit of 0 or
// less adds no LIMIT. A second statement, reset between records, fills each record's lines in seq
// order.
std::vector<ChangeRecord> Journal::Records(const std::string& where,
                                           std::vector<std::int64_t> values,
                                           bool newest_first, int limit) {
  const std::string sql =
      "SELECT id, time, member, address, road FROM change" +
      (where.empty() ? std::string() : " WHERE " + where) + " ORDER BY id " +
      (newest_first ? "DESC" : "ASC") +
      (limit > 0 ? " LIMIT " + std::to_string(limit) : std::string());
  Statement select(db_, sql.c_str());
  for (std::size_t i = 0; i < values.size(); ++i) {
    select.Bind(static_cast<int>(i) + 1, values[i]);
  }
  std::vector<ChangeRecord> records;
  int step;
  while ((step = select.Step()) == SQLITE_ROW) {
    ChangeRecord record;
    record.id = select.Integer(0);
    record.time = select.Integer(1);
    record.member = select.Bytes(2);
    record.address = select.Bytes(3);
    record.road = select.Bytes(4);
    records.push_back(std::move(record));
  }
  if (step != SQLITE_DONE) Fail("を読めません", step);
  Statement lines(db_,
                  "SELECT added, text FROM line WHERE change = ? ORDER BY seq");
  for (ChangeRecord& record : records) {
    lines.Bind(1, record.id);
    while ((step = lines.Step()) == SQLITE_ROW) {
      (lines.Integer(0) != 0 ? record.added : record.removed)
          .push_back(lines.Bytes(1));
    }
    if (step != SQLITE_DONE) Fail("を読めません", step);
    lines.Reset();
  }
  return records;
}

std::optional<ChangeRecord> Journal::Find(std::int64_t id) {
  std::vector<ChangeRecord> found = Records("id = ?", {id}, false, 1);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::optional<ChangeRecord> Journal::Newest() {
  std::vector<ChangeRecord> found = Records("", {}, true, 1);
  if (found.empty()) return std::nullopt;
  return std::move(found.front());
}

std::vector<ChangeRecord> Journal::History(const Query& query) {
  std::string where;
  std::vector<std::int64_t> values;
  if (query.since > 0) {
    where = "time >= ?";
    values.push_back(query.since);
  }
  // member and day are filtered here in C++, so SQL gets the limit only when neither is set.
  // Otherwise every change since `since` is loaded and cut to the limit after filtering.
  std::vector<ChangeRecord> records =
      Records(where, values, true, query.member.empty() && !query.day
                                       ? query.limit
                                       : 0);
  const auto unwanted = [&query](const ChangeRecord& record) {
    if (!query.member.empty() && record.member != query.member) return true;
    if (!query.day) return false;
    // Keeps a change when any added or removed line parses to an entry of that month and day.
    for (const LineList* lines : {&record.added, &record.removed}) {
      for (const std::string& line : *lines) {
        const std::optional<ScheduleEntry> entry = ParseScheduleLine(line);
        if (entry && std::pair(entry->month, entry->day) == *query.day) {
          return false;
        }
      }
    }
    return true;
  };
  records.erase(std::remove_if(records.begin(), records.end(), unwanted),
                records.end());
  if (query.limit > 0 && records.size() > static_cast<std::size_t>(query.limit))
    records.resize(static_cast<std::size_t>(query.limit));
  return records;
}

LineList Journal::BaseLines() {
  LineList base;
  Statement select(db_, "SELECT text FROM base ORDER BY seq");
  int step;
  while ((step = select.Step()) == SQLITE_ROW) base.push_back(select.Bytes(0));
  if (step != SQLITE_DONE) Fail("を読めません", step);
  return base;
}

// The base plus every change with time at or before `time`, applied in id order.
LineList Journal::ListAt(std::int64_t time) {
  ListBuilder builder(BaseLines());
  for (const ChangeRecord& record : Records("time <= ?", {time}, false, 0)) {
    builder.Apply(record);
  }
  return builder.Take();
}

std::int64_t Journal::Beginning() {
  Statement select(db_, "SELECT min(time) FROM change");
  // min() over an empty table still gives one row, holding NULL, hence the Null check. An absent
  // base-time gives 0.
  if (select.Step() == SQLITE_ROW && !select.Null(0)) {
    return select.Integer(0);
  }
  const std::string base = Setting(kBaseTime).value_or("0");
  return std::atoll(base.c_str());
}

int Journal::Prune(std::int64_t time) {
  // The oldest changes up to the first one that is to stay, so that the
  // base is always the list as it stood before a kept change.
  std::vector<ChangeRecord> old = Records(
      "id < coalesce((SELECT min(id) FROM change WHERE time >= ?),"
      " (SELECT max(id) + 1 FROM change))",
      {time}, false, 0);
  if (old.empty()) return 0;
  ListBuilder builder(BaseLines());
  for (const ChangeRecord& record : old) builder.Apply(record);
  // The new base is computed before the transaction opens, from the lines as they stand.
  const LineList base = builder.Take();
  const std::int64_t last = old.back().id;
  Execute("BEGIN IMMEDIATE");
  const auto failed = [this](int code) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    Fail("に書き込めません", code);
  };
  {
    // Uses id <= last, which works because the folded changes are exactly those below the first
    // kept id.
    Statement remove(db_, "DELETE FROM line WHERE change <= ?");
    remove.Bind(1, last);
    if (const int step = remove.Step(); step != SQLITE_DONE) failed(step);
  }
  {
    Statement remove(db_, "DELETE FROM change WHERE id <= ?");
    remove.Bind(1, last);
    if (const int step = remove.Step(); step != SQLITE_DONE) failed(step);
  }
  Execute("DELETE FROM base");
  {
    Statement insert(db_, "INSERT INTO base(seq, text) VALUES(?, ?)");
    for (std::size_t i = 0; i < base.size(); ++i) {
      insert.Bind(1, static_cast<std::int64_t>(i));
      insert.BindBlob(2, base[i]);
      if (const int step = insert.Step(); step != SQLITE_DONE) failed(step);
      insert.Reset();
    }
  }
  Statement set(db_, "INSERT OR REPLACE INTO setting(key, value) VALUES(?, ?)");
  set.BindText(1, kBaseDigest);
  set.BindBlob(2, ListDigest::Of(base).Bytes());
  if (const int step = set.Step(); step != SQLITE_DONE) failed(step);
  set.Reset();
  set.BindText(1, kBaseTime);
  // The last folded change's time becomes base-time, so Beginning still has a time once no change
  // is left.
  set.BindBlob(2, std::to_string(old.back().time));
  if (const int step = set.Step(); step != SQLITE_DONE) failed(step);
  Execute("COMMIT");
  ReadDigest();
  return static_cast<int>(old.size());
}

// The stored bytes, or nullopt when the key is absent.
std::optional<std::string> Journal::Setting(const std::string& key) {
  Statement select(db_, "SELECT value FROM setting WHERE key = ?");
  select.BindText(1, key);
  const int step = select.Step();
  if (step == SQLITE_ROW) return select.Bytes(0);
  if (step != SQLITE_DONE) Fail("を読めません", step);
  return std::nullopt;
}

// Runs as its own statement outside any transaction opened here.
void Journal::SetSetting(const std::string& key, const std::string& value) {
  Statement set(db_, "INSERT OR REPLACE INTO setting(key, value) VALUES(?, ?)");
  set.BindText(1, key);
  set.BindBlob(2, value);
  if (const int step = set.Step(); step != SQLITE_DONE) {
    Fail("に書き込めません", step);
  }
}

// Digest equality decides the case. When the newest change's undone digest equals the file's list,
// that change never reached the file and is forgotten. Any other difference is appended as one
// change on the outside road.
Reconciled Reconcile(Journal& journal, const LineList& list,
                     std::int64_t now) {
  if (!journal.HasBase()) {
    journal.SetBase(list);
    // Written after SetBase's commit, as a separate statement.
    journal.SetSetting(kBaseTime, std::to_string(now));
    return Reconciled::kBegun;
  }
  const ListDigest digest = ListDigest::Of(list);
  if (digest == journal.Digest()) return Reconciled::kAgreed;
  if (std::optional<ChangeRecord> newest = journal.Newest()) {
    // Undoes the newest change on the digest: its added lines out, its removed lines back in.
    ListDigest before = journal.Digest();
    before.Remove(newest->added);
    before.Add(newest->removed);
    if (digest == before) {
      journal.Forget(newest->id);
      return Reconciled::kForgotUnwritten;
    }
  }
  ChangeRecord outside;
  outside.time = now;
  outside.road = std::string(kRoadOutside.name);
  // DiffLists gets the journal's newest list first and the file's list second, and fills the
  // change's added and removed lines.
  DiffLists(journal.ListAt(), list, outside.added, outside.removed);
  journal.Append(outside);
  return Reconciled::kRecordedOutside;
}

}  // namespace velta
