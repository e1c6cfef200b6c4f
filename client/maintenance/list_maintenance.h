#ifndef VELTA_CLIENT_MAINTENANCE_LIST_MAINTENANCE_H_
#define VELTA_CLIENT_MAINTENANCE_LIST_MAINTENANCE_H_

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "schedule/file_system.h"
#include "schedule/line_list.h"
#include "schedule/list_change.h"

namespace velta {

// Texts of the maintenance commands (UTF-8).
inline constexpr char kSortQuestion[] = "ソートを開始しますか？";
inline constexpr char kBackupQuestion[] =
    "バックアップ[velta.bak]を作成しますか？";
inline constexpr char kBackupCreatedMessage[] = "[velta.bak]を作成しました。";
inline constexpr char kOpenQuestion[] =
    "ファイルを読み込むと戻せません。いいですか？";
// File dialog filters in Qt's syntax; "*" stands for "*.*", which on Linux
// would miss names without a dot.
inline constexpr char kOpenListFilter[] =
    "*.lst（予定リスト） (*.lst);;*.*（すべてのファイル） (*)";
inline constexpr char kSaveListFilter[] =
    "*.lst（予定リスト） (*.lst);;*.*（すべて） (*)";
inline constexpr char kListSuffix[] = "lst";  // added to a name without one
inline constexpr char kNoUnreadableLinesMessage[] =
    "予定表に読み取れない行はありません。";

// The confirmations that name what goes (UTF-8).
std::string DeleteMonthQuestion(int month);
std::string KeepOnlyMonthQuestion(int month);
// Before a list file replaces everybody's list; `file` is its name.
std::string ReplaceListQuestion(const std::string& file);
std::string RemoveUnreadableLinesQuestion(const LineList& list);

// A file dialog as a maintenance command asks for it.
struct ListFileChoice {
  std::string filter;          // kOpenListFilter or kSaveListFilter
  std::string default_suffix;  // kListSuffix
  std::filesystem::path directory;
};

// The questions, boxes and file dialogs of the commands; the program answers
// them with message boxes, tests with scripts.
class MaintenancePrompts {
 public:
  virtual ~MaintenancePrompts() = default;
  // A confirmation with Yes and No (question icon); true only for Yes.
  virtual bool Confirm(const std::string& question) = 0;
  // A plain box with an OK button.
  virtual void Inform(const std::string& message) = 0;
  // The chosen file, or nothing when cancelled.
  virtual std::optional<std::filesystem::path> ChooseFileToOpen(
      const ListFileChoice& choice) = 0;
  virtual std::optional<std::filesystem::path> ChooseFileToSave(
      const ListFileChoice& choice) = 0;
};

// The main window's calendar views as the commands use them.
struct MaintenanceViews {
  // The week strip's schedule list: the client's working copy.
  std::function<LineList()> week_strip_lines;
  // The week strip loads its list from "velta.lst".
  std::function<void()> reload_week_strip;
  // The week strip, the month view and the day view load their lists from
  // "velta.lst", in this order.
  std::function<void()> reload_views;
  // The day view, the week strip and the month view take these lines as
  // their lists, in this order.
  std::function<void(const LineList&)> show_lines;
  // Sends a change to the server; `before` is the list it was made on.
  std::function<void(const ListChange& change, const LineList& before)>
      send_change;
};

// The commands that work on the schedule list as a whole: sort, month
// deletion, backup, open and save, and the removal of unreadable lines.
// Those that change the list never write "velta.lst", which only the server
// writes: they read it, write the resulting whole list to "velta.tmp" (for
// a server that reads only that file) and send the change itself through
// `send_change`; the server's broadcast then reloads the views. Every file
// is replaced atomically; a failure raises FileError (std::exception) and
// sends nothing.
class ListMaintenance {
 public:
  // "folder" holds "velta.lst" and receives "velta.bak" (the working folder
  // is the program's folder). "file_system" must outlive this object.
  explicit ListMaintenance(std::filesystem::path folder,
                           FileSystem& file_system = FileSystem::Default());

  // "ファイルソート(&F)": after Yes, asks the server to sort and publish the
  // list again.
  void Sort(MaintenancePrompts& prompts, const MaintenanceViews& views);

  // "バックアップ作成(&B)": after Yes, writes the week strip's lines to
  // "velta.bak" and says so.
  void CreateBackup(MaintenancePrompts& prompts, const MaintenanceViews& views);

  // "ファイルを開く(&O)": after Yes, a chosen file and a second Yes to
  // ReplaceListQuestion, the file's lines become the lists of the three
  // views and replace the whole published list (a restore of "velta.bak"
  // is such an open).
  void OpenListFile(MaintenancePrompts& prompts, const MaintenanceViews& views);

  // "ファイルを保存(&S)": writes the week strip's lines to the chosen file.
  void SaveListFile(MaintenancePrompts& prompts, const MaintenanceViews& views);

  // "読み取れない行の削除(&R)": lists the lines of "velta.lst" that can show
  // on no date and, after Yes, has the server remove them.
  void RemoveUnreadableLines(MaintenancePrompts& prompts,
                             const MaintenanceViews& views);

  // The two halves of the month deletion window (asked there): have the
  // server remove the lines of "month", or keep only them. "month" is 1 to
  // 12, else std::invalid_argument is raised before anything is touched.
  void DeleteMonth(int month, const MaintenanceViews& views);
  void KeepOnlyMonth(int month, const MaintenanceViews& views);

  std::filesystem::path ListPath() const;
  std::filesystem::path BackupPath() const;
  std::filesystem::path ProposedListPath() const;

  // Whether the whole proposal goes to "velta.tmp" too (for an older
  // server); unbound, it always does.
  std::function<bool()> WritesProposal;

 private:
  void SaveProposal(const LineList& lines);
  std::filesystem::path folder_;
  FileSystem& file_system_;
};

// The month deletion window's boxes when it opens: the upper box ("月分を
// 削除します。") offers the month before the week strip's month, so a
// finished month can be cleared (December in January); the lower box ("月分
// だけ残します。") offers the week strip's month.
struct MonthDeletionPresets {
  int delete_month;
  int keep_month;
  friend bool operator==(const MonthDeletionPresets&,
                         const MonthDeletionPresets&) = default;
};
MonthDeletionPresets PresetsForMonth(int week_strip_month);

}  // namespace velta

#endif  // VELTA_CLIENT_MAINTENANCE_LIST_MAINTENANCE_H_
