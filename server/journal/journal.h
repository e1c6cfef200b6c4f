#ifndef VELTA_SERVER_JOURNAL_JOURNAL_H_
#define VELTA_SERVER_JOURNAL_JOURNAL_H_

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "schedule/change_history.h"
#include "schedule/line_list.h"
#include "server/journal/list_digest.h"

struct sqlite3;

namespace velta {

// The journal could not be opened, read or written; what() is Japanese and
// names the file.
class JournalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file name of the journal in the server's state folder.
inline constexpr char kJournalFileName[] = "velta.journal";

// Every change applied to the list, in an SQLite database (WAL mode): who
// made it, from where, by which road, and the lines it added and removed.
// The list as it stood when the journal began (or as it stood at the oldest
// change still kept) is its base, so the list at any moment since can be
// made again: the base with every change up to then.
//
// The server records a change before it writes "velta.lst" and forgets it
// again when that write fails; should it die between the two, the digest
// of the list tells at the next start which of the two happened
// (Reconcile).
class Journal {
 public:
  enum class Mode { kWrite, kRead };
  // Opens the journal, made anew for kWrite when there is none. Throws
  // JournalError for a file that cannot be opened, that is no journal, or
  // that a newer version made.
  Journal(std::filesystem::path path, Mode mode);
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  ~Journal();

  const std::filesystem::path& Path() const { return path_; }

  // Whether the journal has begun (SetBase).
  bool HasBase();
  // Begins the journal with the list as it stands.
  void SetBase(const LineList& lines);
  // The digest of the list after the newest change.
  const ListDigest& Digest() const { return digest_; }

  // Records `record` (its id is set) and returns its id. The lines must
  // be the effective change from the list of Digest(). Throws
  // JournalError; nothing is then recorded.
  std::int64_t Append(ChangeRecord& record);
  // Forgets the newest change, whose list was never written.
  void Forget(std::int64_t id);

  std::optional<ChangeRecord> Find(std::int64_t id);
  std::optional<ChangeRecord> Newest();

  struct Query {
    std::string member;                       // "" for every member
    std::int64_t since = 0;                   // time, 0 for all
    std::optional<std::pair<int, int>> day;   // month, day of a line
    int limit = 0;                            // 0 for no limit
  };
  // Newest first.
  std::vector<ChangeRecord> History(const Query& query);

  // The list as it stood after the last change at or before `time`.
  LineList ListAt(std::int64_t time = std::numeric_limits<std::int64_t>::max());
  // The time of the oldest change kept, or of the base when none is.
  std::int64_t Beginning();

  // Folds the changes older than `time` into the base; returns how many.
  int Prune(std::int64_t time);

  // Small values the server keeps with the journal (the month tidied last).
  std::optional<std::string> Setting(const std::string& key);
  void SetSetting(const std::string& key, const std::string& value);

  // The format this build writes; a journal of a higher one is refused.
  static constexpr int kVersion = 1;

 private:
  void Open(Mode mode);
  void Execute(const char* sql);
  [[noreturn]] void Fail(const std::string& doing, int code);
  void ReadDigest();
  LineList BaseLines();
  std::vector<ChangeRecord> Records(const std::string& where,
                                    std::vector<std::int64_t> values,
                                    bool newest_first, int limit);

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  ListDigest digest_;
};

// What Reconcile found at the server's start.
enum class Reconciled {
  kAgreed,           // the journal's newest list is the list
  kBegun,            // a new journal, begun with the list
  kForgotUnwritten,  // the newest change never reached the list: forgotten
  kRecordedOutside,  // the list was changed by another program: recorded
};

// Brings the journal in line with `list`, the list as "velta.lst" holds it
// now. Throws JournalError.
Reconciled Reconcile(Journal& journal, const LineList& list, std::int64_t now);

}  // namespace velta

#endif  // VELTA_SERVER_JOURNAL_JOURNAL_H_
