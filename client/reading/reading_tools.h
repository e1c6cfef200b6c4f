// The main window's tools for reading and handing on the schedule: the day
// menu (right button) and Enter on a day, the detail-note marks, "検索",
// printing and PDF, and the CSV table of the list.
#ifndef VELTA_CLIENT_READING_READING_TOOLS_H_
#define VELTA_CLIENT_READING_READING_TOOLS_H_

#include <QObject>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <optional>

#include "desktop/platform_ui.h"
#include "schedule/line_list.h"
#include "schedule/list_csv.h"

class QMenu;

namespace velta {

class HistoryWindow;
class SearchDialog;
class TForm1;
class TForm5;

// Installed once the main window's other windows exist; lives as a child of
// the main window. `folder` is the working (shared) folder.
class ReadingTools : public QObject {
 public:
  ReadingTools(TForm1& main, PlatformUi& ui, std::filesystem::path folder);

  // The windows a day leads to (may stay unbound: the item is then off).
  std::function<void(int month, int day)> OpenEntry;
  std::function<void()> OpenModify;
  std::function<void(int year, int month, int day)> OpenNote;

  // Menu items, the views' day menu and Enter, the note marks of the views
  // and of `overview`'s strips (may be null).
  void Install(TForm5* overview);
  // The same in two steps: the main window's part, and the overview's once
  // it exists.
  void Install();
  void AttachOverview(TForm5* overview);

  // The day menu for the shown day at `global`: "予定入力", "修正",
  // "詳細メモ". Returns the menu (shown by `show`, a test's replacement
  // for QMenu::exec).
  void ShowDayMenu(const QPoint& global,
                   const std::function<void(QMenu&)>& show = {});
  // Redraws the views after a note may have changed.
  void NotesChanged();

  SearchDialog* Search();
  void ShowSearch();
  // "変更履歴": the window, made at its first use.
  HistoryWindow* History();
  void ShowHistory();

  // "CSVに書き出し": asks for scope, encoding and file, then writes.
  void ExportCsv();
  // Writes the table of the month view's list (one month or all) to `path`.
  // Throws FileError.
  CsvExport WriteCsv(const std::filesystem::path& path,
                     std::optional<int> month, CsvEncoding encoding);
  // "CSVを取り込む": asks for the file, then ImportCsvFile.
  void ImportCsv();
  // Reads the table, asks to add its lines (naming how many, and the rows
  // that gave none) and on Yes proposes them. Returns whether it did.
  bool ImportCsvFile(const std::filesystem::path& path);
  // Adds `lines` to the shared list the way an entry does: appended to the
  // views, the proposal written to "velta.tmp", the update notice sent.
  void ProposeAddedLines(const LineList& lines);

 private:
  void AddMenuItems();
  bool HasNote(int32_t julius) const;

  TForm1& main_;
  PlatformUi& ui_;
  std::filesystem::path folder_;
  TForm5* overview_ = nullptr;
  QPointer<SearchDialog> search_;
  QPointer<HistoryWindow> history_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_READING_READING_TOOLS_H_
