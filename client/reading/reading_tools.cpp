/*
 * Adds printing, PDF and CSV export, CSV import, search and change history to the main window's
 * menus. It also wires the three calendar views and the overview's strips to mark days that have a
 * note file. Menu handlers run through the main window's Guard. The search and history windows are
 * created on first use and refreshed by a broadcast listener while they are visible. A CSV import
 * appends its lines to the three views and sends them as one change, together with the month
 * view's list as it was before.
 */
#include "client/reading/reading_tools.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <stdexcept>

#include "calendar/widgets/calendar_widget.h"
#include "client/common/schedule_reloader.h"
#include "client/history/history_window.h"
#include "client/main_window/main_window.h"
#include "client/overview/month_overview_dialog.h"
#include "client/reading/month_print.h"
#include "client/reading/search_dialog.h"
#include "schedule/change_history.h"
#include "schedule/atomic_file.h"
#include "schedule/cp932.h"
#include "schedule/file_error.h"
#include "schedule/file_names.h"
#include "schedule/file_system.h"
#include "schedule/list_change.h"
#include "schedule/note_file.h"

namespace velta {
namespace {

using enum ScheduleView;

// Needs the exact caption, accelerator included. On null, AddMenuItems leaves that menu without
// its items.
QMenu* MenuNamed(QMenuBar* bar, const QString& title) {
  for (QAction* action : bar->actions()) {
    if (action->menu() != nullptr && action->text() == title) {
      return action->menu();
    }
  }
  return nullptr;
}

// Null when absent. insertAction with a null before appends at the end of the menu.
QAction* ActionNamed(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions()) {
    if (action->text() == text) return action;
  }
  return nullptr;
}

}  // namespace

ReadingTools::ReadingTools(TForm1& main, PlatformUi& ui,
                           std::filesystem::path folder)
    : QObject(&main), main_(main), ui_(ui), folder_(std::move(folder)) {}

void ReadingTools::Install(TForm5* overview) {
  Install();
  AttachOverview(overview);
}

void ReadingTools::Install() {
  AddMenuItems();
  // HasNote checks the disk each time a day is asked about, so a note written or removed elsewhere
  // shows after the next redraw.
  const auto has_note = [this](int32_t julius) { return HasNote(julius); };
  for (CalendarWidget* view :
       {static_cast<CalendarWidget*>(main_.MonthlyCalendar1()),
        static_cast<CalendarWidget*>(main_.WeeklyCalendar1()),
        static_cast<CalendarWidget*>(main_.DailyCalendar1())}) {
    view->Calendar().HasDayNote = has_note;
    view->OnContextMenu = [this](const QPoint& global) { ShowDayMenu(global); };
    // Enter on the focused day opens the entry window, like a double click.
    std::function<void(char32_t&)> earlier = view->OnKeyPress;
    view->OnKeyPress = [this, earlier](char32_t& key) {
      if (earlier) earlier(key);
      // Nothing happens while the window is closing or when no OpenEntry is set. Setting key to 0
      // keeps the handled Enter from carrying on.
      if (key == U'\r' && OpenEntry && !main_.WindowClosing()) {
        key = 0;
        // The monthly view's date is used whichever of the three views got the key.
        const TMonthlyCalendar& month = main_.MonthView();
        main_.Guard([&] { OpenEntry(month.Month(), month.Day()); });
      }
    };
    view->Redraw();
  }
  // The broadcast lines are not used. The listener only refreshes the search and history windows
  // that are open.
  main_.AddBroadcastListener([this](const LineList&) {
    if (search_ != nullptr && search_->isVisible()) search_->Refresh();
    // A publish is a new change in the journal (or an undo of one).
    if (history_ != nullptr && history_->isVisible()) history_->Refresh();
  });
}

void ReadingTools::AttachOverview(TForm5* overview) {
  overview_ = overview;
  if (overview_ == nullptr) return;
  const auto has_note = [this](int32_t julius) { return HasNote(julius); };
  for (int i = 0; i < MonthOverviewLogic::kStripCount; ++i) {
    overview_->Strip(i)->Calendar().HasDayNote = has_note;
  }
  // A note written from the overview shows its mark at once.
  std::function<void(int, int, int)> open = overview_->OnOpenNote;
  overview_->OnOpenNote = [this, open](int year, int month, int day) {
    if (open) open(year, month, day);
    NotesChanged();
  };
}

bool ReadingTools::HasNote(int32_t julius) const {
  const CivilDate date = JuliusToDate(julius);
  // Uses the error_code overload, so a path that cannot be checked counts as no note instead of
  // throwing.
  std::error_code error;
  return std::filesystem::exists(
      NotePath(folder_, date.year, date.month, date.day), error);
}

void ReadingTools::NotesChanged() {
  main_.MonthlyCalendar1()->Redraw();
  main_.WeeklyCalendar1()->Redraw();
  main_.DailyCalendar1()->Redraw();
  if (overview_ != nullptr) {
    for (int i = 0; i < MonthOverviewLogic::kStripCount; ++i) {
      overview_->Strip(i)->Redraw();
    }
  }
}

void ReadingTools::ShowDayMenu(const QPoint& global,
                               const std::function<void(QMenu&)>& show) {
  if (main_.WindowClosing()) return;
  // The date is read before the menu opens. Every action uses the day that was current at the
  // right-click.
  const TMonthlyCalendar& view = main_.MonthView();
  const int year = view.Year();
  const int month = view.Month();
  const int day = view.Day();
  QMenu menu(&main_);
  QAction* entry = menu.addAction(QStringLiteral("予定入力(&N)"));
  entry->setEnabled(bool(OpenEntry));
  // The lambdas capture locals by reference. That holds because exec() blocks, and the connections
  // use menu as context, so they go when the menu is destroyed at the end of this function.
  connect(entry, &QAction::triggered, &menu,
          [&] { main_.Guard([&] { OpenEntry(month, day); }); });
  QAction* modify = menu.addAction(QStringLiteral("修正(&S)"));
  modify->setEnabled(bool(OpenModify));
  connect(modify, &QAction::triggered, &menu,
          [&] { main_.Guard([&] { OpenModify(); }); });
  QAction* note = menu.addAction(QStringLiteral("詳細メモ(&M)"));
  note->setEnabled(bool(OpenNote));
  connect(note, &QAction::triggered, &menu, [&] {
    main_.Guard([&] { OpenNote(year, month, day); });
    // Redraws after the note window so its mark updates at once.
    NotesChanged();
  });
  if (show) {
    show(menu);
  } else {
    menu.exec(global);
  }
}

void ReadingTools::AddMenuItems() {
  QMenuBar* bar = main_.menuBar();
  // Inserts before `before`, or at the end when it is null, and runs the handler through Guard.
  // The menu owns the action.
  auto add = [this](QMenu* menu, QAction* before, const QString& caption,
                    std::function<void()> handler) {
    auto* action = new QAction(caption, menu);
    menu->insertAction(before, action);
    connect(action, &QAction::triggered, this,
            [this, handler] { main_.Guard(handler); });
    return action;
  };
  if (QMenu* file = MenuNamed(bar, QStringLiteral("ﾌｧｲﾙ(&F)"))) {
    QAction* exit = ActionNamed(file, QStringLiteral("終了(&X)"));
    QAction* print = add(file, exit, QStringLiteral("印刷(&P)..."), [this] {
      PrintMonthWithDialog(main_.MonthView(), &main_);
    });
    print->setShortcut(QKeySequence::Print);
    add(file, exit, QStringLiteral("印刷プレビュー(&V)..."),
        [this] { PreviewMonth(main_.MonthView(), &main_); });
    add(file, exit, QStringLiteral("PDFに出力(&D)..."), [this] {
      const TMonthlyCalendar& view = main_.MonthView();
      // Example: June 2001 suggests "velta-2001-06.pdf" in the data folder.
      const QString name = QStringLiteral("velta-%1-%2.pdf")
                               .arg(view.Year())
                               .arg(view.Month(), 2, 10, QChar('0'));
      const std::optional<QString> path = ui_.GetSaveFileName(
          &main_,
          {QStringLiteral("PDFに出力"),
           QString::fromStdString((folder_ / name.toStdString()).string()),
           QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf")});
      // A cancelled save dialog writes nothing and shows nothing.
      if (!path) return;
      if (!WriteMonthChartPdf(*path, view)) {
        ui_.ShowMessage(&main_, MessageIcon::kError, {},
                        QStringLiteral("%1 に書き込めません。").arg(*path));
      }
    });
    file->insertSeparator(exit);
    add(file, exit, QStringLiteral("CSVに書き出し(&C)..."),
        [this] { ExportCsv(); });
    main_.AddChangingAction(add(file, exit,
                                QStringLiteral("CSVを取り込む(&I)..."),
                                [this] { ImportCsv(); }));
    file->insertSeparator(exit);
  }
  if (QMenu* edit = MenuNamed(bar, QStringLiteral("編集(&E)"))) {
    QAction* find = add(edit, nullptr, QStringLiteral("検索(&F)..."),
                        [this] { ShowSearch(); });
    find->setShortcut(QKeySequence::Find);
    add(edit, nullptr, QStringLiteral("変更履歴(&H)..."),
        [this] { ShowHistory(); });
  }
}

HistoryWindow* ReadingTools::History() {
  // Made once, parented to the main window, and reused on every later open.
  if (history_ == nullptr) {
    HistorySource source;
    source.request = [this](int count, HistorySource::Answer answer) {
      main_.Session().RequestHistory(count, std::move(answer));
    };
    source.current = [this]() -> const LineList& {
      return main_.MonthView().SpecialDayList();
    };
    source.send = [this](const ListChange& change, const LineList& before) {
      main_.SendChange(change, before);
    };
    source.writable = [this] { return main_.CanChangeList(); };
    history_ = new HistoryWindow(std::move(source), ui_, &main_);
  }
  return history_;
}

void ReadingTools::ShowHistory() { History()->Open(); }

SearchDialog* ReadingTools::Search() {
  if (search_ == nullptr) {
    search_ = new SearchDialog(
        [this]() -> const LineList& {
          return main_.MonthView().SpecialDayList();
        },
        [this] { return static_cast<int>(main_.MonthView().Month()); }, &main_);
    search_->OnShowDay = [this](int month, int day) {
      TMonthlyCalendar& view = main_.MonthView();
      // The hits run from the shown month on: earlier months are next
      // year's.
      const int32_t year = month < view.Month() ? view.Year() + 1 : view.Year();
      main_.Guard([&] {
        view.SetDate(year, static_cast<uint8_t>(month),
                     static_cast<uint8_t>(day));
      });
    };
  }
  return search_;
}

void ReadingTools::ShowSearch() { Search()->Open(); }

CsvExport ReadingTools::WriteCsv(const std::filesystem::path& path,
                                 std::optional<int> month,
                                 CsvEncoding encoding) {
  std::vector<std::string> names;
  try {
    names = LoadLines(folder_ / kUserFileName);
  } catch (const FileError&) {
    // Without member names every entry goes whole into the text column.
  }
  CsvExport csv =
      ExportListCsv(main_.MonthView().SpecialDayList(), names, month, encoding);
  ReplaceFile(path, csv.bytes);
  return csv;
}

void ReadingTools::ExportCsv() {
  const int shown = main_.MonthView().Month();
  const QStringList choices = {
      QStringLiteral("%1月分 (Shift-JIS、Excel 向け)").arg(shown),
      QStringLiteral("全体 (Shift-JIS、Excel 向け)"),
      QStringLiteral("%1月分 (UTF-8 BOM 付き)").arg(shown),
      QStringLiteral("全体 (UTF-8 BOM 付き)")};
  bool ok = false;
  const QString choice = QInputDialog::getItem(
      &main_, QStringLiteral("CSVに書き出し"),
      QStringLiteral("書き出す範囲と文字コード:"), choices, 0, false, &ok);
  if (!ok) return;
  // The choices run: shown month in Shift-JIS, all in Shift-JIS, shown month in UTF-8 with BOM,
  // all in UTF-8 with BOM. Even indexes limit the export to the month, and indexes below 2 pick
  // Shift-JIS. Example: index 2 with June shown writes June only, UTF-8 with BOM, suggested as
  // "velta-6月.csv".
  const auto index = choices.indexOf(choice);
  const std::optional<int> month =
      index % 2 == 0 ? std::optional<int>(shown) : std::nullopt;
  const CsvEncoding encoding =
      index < 2 ? CsvEncoding::kShiftJis : CsvEncoding::kUtf8Bom;
  const QString name = month ? QStringLiteral("velta-%1月.csv").arg(shown)
                             : QStringLiteral("velta.csv");
  const std::optional<QString> path = ui_.GetSaveFileName(
      &main_, {QStringLiteral("CSVに書き出し"),
               QString::fromStdString((folder_ / name.toStdString()).string()),
               QStringLiteral("CSV (*.csv)"), QStringLiteral("csv")});
  if (!path) return;
  const CsvExport csv = WriteCsv(path->toStdString(), month, encoding);
  QString text = QStringLiteral("%1件を書き出しました。").arg(csv.rows);
  if (csv.skipped > 0) {
    text += QStringLiteral("\n日付が月・日の形でない%1行は含めていません。")
                .arg(csv.skipped);
  }
  ui_.ShowMessage(&main_, MessageIcon::kInformation, {}, text);
}

void ReadingTools::ImportCsv() {
  const std::optional<QString> path = ui_.GetOpenFileName(
      &main_, {QStringLiteral("CSVを取り込む"),
               QString::fromStdString(folder_.string()),
               QStringLiteral("CSV (*.csv);;すべてのファイル (*)"),
               {}});
  if (path) ImportCsvFile(path->toStdString());
}

bool ReadingTools::ImportCsvFile(const std::filesystem::path& path) {
  const CsvImport table = ImportListCsv(FileSystem::Default().ReadFile(path));
  QString problems;
  // At most ten problem lines are listed. Example: 13 problems list ten, then "ほか3行".
  const size_t listed = std::min<size_t>(table.problems.size(), 10);
  for (size_t i = 0; i < listed; ++i) {
    problems += "\n" + QString::fromStdString(table.problems[i]);
  }
  if (table.problems.size() > listed) {
    problems +=
        QStringLiteral("\nほか%1行").arg(table.problems.size() - listed);
  }
  // With nothing to import, the problems are shown as a warning and the list is left alone.
  if (table.lines.empty()) {
    ui_.ShowMessage(&main_, MessageIcon::kWarning, {},
                    QStringLiteral("取り込める予定がありません。") + problems);
    return false;
  }
  QString question = QStringLiteral("%1件の予定を予定表に追加しますか？")
                         .arg(table.lines.size());
  if (table.commas_replaced > 0) {
    question += QStringLiteral("\n(%1件は「,」を「，」に置き換えます)")
                    .arg(table.commas_replaced);
  }
  if (!problems.isEmpty()) {
    question += QStringLiteral("\n\n次の行は取り込みません:") + problems;
  }
  // Answering no leaves the list and every view unchanged.
  if (!ui_.AskYesNo(&main_, MessageIcon::kQuestion, {}, question)) {
    return false;
  }
  ProposeAddedLines(table.lines);
  return true;
}

void ReadingTools::ProposeAddedLines(const LineList& lines) {
  ScheduleViews& views = main_.Views();
  // Throws before any file is written or any view is changed.
  if (main_.Reloader().LoadFailed()) {
    throw std::runtime_error(kListNotLoadedMessage);
  }
  // "velta.tmp" holds the whole proposal for a server that reads only that
  // file; a server that knows changes applies just the added lines.
  LineList proposed = views.SpecialDayList(kDay);
  proposed.insert(proposed.end(), lines.begin(), lines.end());
  // The proposal file is written only when the main window asks for one.
  if (main_.WritesProposal()) {
    SaveLines(folder_ / kProposedListFileName, proposed);
  }
  // Read before any append, so the change is sent against the list as it was.
  const LineList before = views.SpecialDayList(kMonth);
  ListChange change;
  for (const std::string& line : lines) {
    for (ScheduleView view : {kMonth, kWeek, kDay}) {
      views.AppendSpecialDayLine(view, line);
    }
    // Each imported line becomes one Add step, in the table's order.
    change.steps.push_back(ListChange::Add(line).steps.front());
  }
  main_.Reloader().ReloadWeekStrip();
  // The change is tagged with the CSV road code before it is sent.
  change.road = std::string(kRoadCsv.code);
  main_.SendChange(change, before);
}

}  // namespace velta
