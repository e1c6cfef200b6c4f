// velta_test_client: the client program, started as client/app/main.cpp starts
// it, with a line remote control on standard input for the system tests.
//
//   velta_test_client [--dir PATH] [--telegram-port PORT]
//
// Commands, one a line; each answer ends with a line "ok" or "error <why>":
//   wait-login            waits until the main window says it is logged in
//   goto Y M D            shows day Y/M/D in the month view (and so in the
//                         week strip and the day view)
//   add M D NAME WORD     double-clicks day M/D of the shown year in the month
//                         view; in the entry window picks member NAME,
//                         presses the quick-fill button WORD and "反映"
//   modify M D ROW LINE   opens "修正(&S)" on day M/D of the shown year,
//                         selects row ROW (from 0), presses "修正", types
//                         LINE, presses "修正反映" and "終了"
//   dump                  prints "date Y M D" of the day view, "week <line>"
//                         and "day <line>" for the lists of the week strip
//                         and the day view, "daytext <text>" for the day
//                         view's day, "status <text>" and "box <text>" for
//                         every message box shown so far
//   wait-for LINE         steps the event loop until "dump" would print
//                         LINE (ten seconds at most), then prints the dump
//   wait-week LINE        the same for a line of the week strip's list,
//                         printing nothing (for lists too long to dump)
//   telegram-port         prints "port <n>", where telegrams are received
//   history N             asks the server for its newest N changes, as the
//                         window 変更履歴 does, and prints per change
//                         "change ID<TAB>MEMBER<TAB>ROAD<TAB>ADDRESS", then
//                         "added LINE" and "removed LINE" for its lines
//   quit                  ends the program
// Commands of the concurrent-change tests:
//   remove M D ROW HOW    opens "修正(&S)" on day M/D, selects row ROW,
//                         presses "削除" and closes with HOW: "finish"
//                         ("終了") or "esc" (Escape)
//   modify-esc M D ROW LINE  as modify, but closes with Escape
//   close-modify M D      opens "修正(&S)" on day M/D and closes it with
//                         Escape without changing anything
//   delete-month N        "月指定データ削除(&D)": month N in the upper box,
//                         "削除", Yes to the confirmation
//   keep-month N          the same with the lower box ("月分だけ残します。")
//   member-add NAME ADDR  "ユーザー追加(&U)": NAME and ADDR, "追加", "終了"
//   member-delete NAME    "ユーザー追加(&U)": selects NAME, "削除", "終了"
//   pending               prints "pending <n>", the changes not yet seen in
//                         a published list
//   connection            prints "title <window title>" and "modify on" or
//                         "modify off" (whether 修正(&S) may be used)
// Boxes are answered by a scripted platform (questions No), never block;
// each one is also printed as "shown <text>" when it would open.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSocketNotifier>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/client_program.h"
#include "client/entry/entry_input_dialog.h"
#include "client/common/field_text.h"
#include "client/settings/ini_settings_store.h"
#include "client/maintenance/list_maintenance_commands.h"
#include "client/main_window/main_window.h"
#include "client/common/main_window_texts.h"
#include "client/modify/modify_dialog.h"
#include "client/maintenance/month_deletion_dialog.h"
#include "client/telegram/telegram_form.h"
#include "client/members/user_directory_dialog.h"
#include "client/common/window_test_support.h"
#include "desktop/fake_platform_ui.h"
#include "desktop/font_substitution.h"
#include "schedule/change_history.h"
#include "schedule/cp932.h"

namespace velta {
namespace {

using testing::CellCentre;
using testing::StepUntil;
using testing::WhenShown;

// One line of output; line breaks inside `text` are shown as "|".
void Say(const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\r' || c == '\n') c = '|';
  }
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

class RemoteControl {
 public:
  RemoteControl(ClientProgram& program, FakePlatformUi& ui)
      : program_(program),
        ui_(ui),
        input_(STDIN_FILENO, QSocketNotifier::Read) {
    QObject::connect(&input_, &QSocketNotifier::activated, [this] { Read(); });
  }

 private:
  void Read() {
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      input_.setEnabled(false);
      QApplication::quit();
      return;
    }
    partial_.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = partial_.find('\n')) != std::string::npos) {
      pending_.push_back(partial_.substr(0, end));
      partial_.erase(0, end + 1);
    }
    // Commands run outside the notifier, and one at a time: a command that
    // opens a modal window nests the event loop.
    input_.setEnabled(false);
    QTimer::singleShot(0, [this] { RunPending(); });
  }

  void RunPending() {
    while (!pending_.empty()) {
      const std::string command = pending_.front();
      pending_.pop_front();
      std::string error;
      try {
        error = Run(command);
      } catch (const std::exception& e) {
        error = e.what();
      }
      Say(error.empty() ? "ok" : "error " + error);
      if (quitting_) return;
    }
    input_.setEnabled(true);
  }

  // Runs one command; the reason it failed, or empty.
  std::string Run(const std::string& command) {
    std::istringstream in(command);
    std::string verb;
    in >> verb;
    TForm1& form = *program_.MainWindow();
    // The connection's state as the window shows it.
    if (verb == "connection") {
      bool modify = false;
      for (QAction* action : form.findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("修正(&S)")) {
          modify = action->isEnabled();
        }
      }
      Say("title " + form.windowTitle().toStdString());
      Say(modify ? "modify on" : "modify off");
      return "";
    }
    if (verb == "wait-login") {
      // Up to fifteen seconds: a sanitizer build starts slowly.
      bool logged_in = false;
      for (int i = 0; i < 3 && !logged_in; ++i) {
        logged_in = StepUntil(
            [&] { return form.StatusText(0).endsWith(kLoggedInSuffix); });
      }
      return logged_in ? ""
                       : "not logged in: " + form.StatusText(0).toStdString();
    }
    if (verb == "goto") {
      int year = 0, month = 0, day = 0;
      if (!(in >> year >> month >> day)) return "usage: goto Y M D";
      form.MonthView().SetDate(year, month, day);
      return "";
    }
    if (verb == "add") {
      int month = 0, day = 0;
      std::string name, word;
      if (!(in >> month >> day >> name >> word)) {
        return "usage: add M D NAME WORD";
      }
      return Add(month, day, name, word);
    }
    if (verb == "modify") {
      int month = 0, day = 0, row = 0;
      std::string line;
      if (!(in >> month >> day >> row) || !std::getline(in >> std::ws, line)) {
        return "usage: modify M D ROW LINE";
      }
      return Modify(month, day, row, line);
    }
    if (verb == "dump") {
      for (const std::string& line : DumpLines()) Say(line);
      return "";
    }
    if (verb == "wait-for") {
      std::string line;
      if (!std::getline(in >> std::ws, line)) return "usage: wait-for LINE";
      return WaitFor(line);
    }
    if (verb == "wait-week") {
      std::string line;
      if (!std::getline(in >> std::ws, line)) return "usage: wait-week LINE";
      const std::string wanted = EncodeCp932(line);
      auto holds = [&] {
        const LineList& week = program_.MainWindow()->WeekStrip().SpecialDayList();
        return std::find(week.begin(), week.end(), wanted) != week.end();
      };
      return StepUntil(holds) || StepUntil(holds) ? "" : "never shown: " + line;
    }
    if (verb == "telegram-port") {
      Say("port " + program_.Telegrams()->Listener().LocalPort());
      return "";
    }
    if (verb == "history") {
      int count = 0;
      if (!(in >> count)) return "usage: history N";
      return History(count);
    }
    if (std::optional<std::string> error = RunChangeCommand(verb, in)) {
      return *error;
    }
    if (verb == "quit") {
      quitting_ = true;
      QTimer::singleShot(0, [] { QApplication::quit(); });
      return "";
    }
    return "unknown command: " + command;
  }

  std::string Add(int month, int day, const std::string& name,
                  const std::string& word) {
    TForm1& form = *program_.MainWindow();
    TMonthlyCalendar& view = form.MonthView();
    const int year = view.Year();
    view.SetDate(year, month, 1);
    const std::optional<QPoint> cell =
        CellCentre(view, DateToJulius(year, month, day));
    if (!cell) return "day not shown";
    TForm2* dialog = program_.EntryInput();
    // Shared with the step that runs inside the window, which may come late.
    auto error = std::make_shared<std::string>("the entry window did not open");
    WhenShown(dialog, [dialog, error, name, word] {
      auto* member = dialog->findChild<QComboBox*>("ComboBox1");
      const int index = member->findText(QString::fromStdString(name));
      QToolButton* fill = nullptr;
      for (auto* button : dialog->findChildren<QToolButton*>()) {
        if (button->text().toStdString() == word) fill = button;
      }
      if (index < 0 || fill == nullptr) {
        *error = index < 0 ? "no member " + name : "no quick-fill " + word;
        dialog->reject();
        return;
      }
      member->setCurrentIndex(index);
      QTest::mouseClick(fill, Qt::LeftButton);
      QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"),
                        Qt::LeftButton);
      *error = dialog->isVisible() ? "the entry window stayed open" : "";
      if (dialog->isVisible()) dialog->reject();
    });
    QTest::mouseDClick(form.MonthlyCalendar1(), Qt::LeftButton, {}, *cell);
    return *error;
  }

  std::string History(int count) {
    struct Answer {
      bool came = false;
      std::optional<std::vector<ChangeRecord>> records;
      std::string why;
    };
    // Shared with the callback, which may come after a timeout.
    auto answer = std::make_shared<Answer>();
    program_.MainWindow()->Session().RequestHistory(
        count, [answer](std::optional<std::vector<ChangeRecord>> records,
                        const std::string& why) {
          answer->came = true;
          answer->records = std::move(records);
          answer->why = why;
        });
    auto came = [&] { return answer->came; };
    if (!StepUntil(came) && !StepUntil(came)) return "no history came";
    if (!answer->records) return "no history: " + answer->why;
    for (const ChangeRecord& record : *answer->records) {
      Say("change\t" + std::to_string(record.id) + "\t" + record.member + "\t" +
          record.road + "\t" + record.address);
      for (const std::string& line : record.added) {
        Say("added " + ToDisplayText(line));
      }
      for (const std::string& line : record.removed) {
        Say("removed " + ToDisplayText(line));
      }
    }
    return "";
  }

  std::string Modify(int month, int day, int row, const std::string& line) {
    TForm1& form = *program_.MainWindow();
    form.MonthView().SetDate(form.MonthView().Year(), month, day);
    QAction* command = nullptr;
    for (QAction* action : form.findChildren<QAction*>()) {
      if (action->text() == QStringLiteral("修正(&S)")) command = action;
    }
    if (command == nullptr || !command->isEnabled()) return "no 修正 command";
    TForm3* dialog = program_.ModifyDialog();
    auto error =
        std::make_shared<std::string>("the modification window did not open");
    WhenShown(dialog, [dialog, error, row, line] {
      auto* list = dialog->findChild<QListWidget*>("ListBox1");
      if (row < 0 || row >= list->count()) {
        *error = "no row " + std::to_string(row);
        dialog->reject();
        return;
      }
      QListWidgetItem* item = list->item(row);
      QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                        list->visualItemRect(item).center());
      QTest::mouseClick(dialog->findChild<QPushButton*>("Button2"),
                        Qt::LeftButton);
      auto* edit = dialog->findChild<QLineEdit*>("Edit1");
      edit->setText(QString::fromStdString(line));
      QTest::mouseClick(dialog->findChild<QPushButton*>("Button3"),
                        Qt::LeftButton);
      QTest::mouseClick(dialog->findChild<QPushButton*>("Button4"),
                        Qt::LeftButton);
      *error = dialog->isVisible() ? "the modification window stayed open" : "";
      if (dialog->isVisible()) dialog->reject();
    });
    command->trigger();
    return *error;
  }

  // The commands of the concurrent-change tests; nothing when `verb` is none
  // of them.
  std::optional<std::string> RunChangeCommand(const std::string& verb,
                                              std::istringstream& in) {
    if (verb == "remove") {
      int month = 0, day = 0, row = 0;
      std::string how;
      if (!(in >> month >> day >> row >> how) ||
          (how != "finish" && how != "esc")) {
        return "usage: remove M D ROW finish|esc";
      }
      ui_.yes_no_answers.push_back(true);  // 削除 asks before it deletes
      return InModifyDialog(month, day, [row, how](TForm3* dialog) {
        if (!SelectRow(dialog, row)) return "no row " + std::to_string(row);
        QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"),
                          Qt::LeftButton);
        Close(dialog, how == "esc");
        return std::string();
      });
    }
    if (verb == "modify-esc") {
      int month = 0, day = 0, row = 0;
      std::string line;
      if (!(in >> month >> day >> row) || !std::getline(in >> std::ws, line)) {
        return "usage: modify-esc M D ROW LINE";
      }
      return InModifyDialog(month, day, [row, line](TForm3* dialog) {
        if (!SelectRow(dialog, row)) return "no row " + std::to_string(row);
        QTest::mouseClick(dialog->findChild<QPushButton*>("Button2"),
                          Qt::LeftButton);
        dialog->findChild<QLineEdit*>("Edit1")->setText(
            QString::fromStdString(line));
        QTest::mouseClick(dialog->findChild<QPushButton*>("Button3"),
                          Qt::LeftButton);
        Close(dialog, true);
        return std::string();
      });
    }
    if (verb == "close-modify") {
      int month = 0, day = 0;
      if (!(in >> month >> day)) return "usage: close-modify M D";
      return InModifyDialog(month, day, [](TForm3* dialog) {
        Close(dialog, true);
        return std::string();
      });
    }
    if (verb == "delete-month" || verb == "keep-month") {
      int month = 0;
      if (!(in >> month)) return "usage: " + verb + " N";
      const bool keep = verb == "keep-month";
      TForm9* dialog = program_.MonthDeletion();
      auto error = std::make_shared<std::string>("the window did not open");
      ui_.yes_no_answers.push_back(true);
      WhenShown(dialog, [dialog, error, keep, month] {
        dialog->findChild<QSpinBox*>(keep ? "SpinEdit2" : "SpinEdit1")
            ->setValue(month);
        QTest::mouseClick(
            dialog->findChild<QPushButton*>(keep ? "Button3" : "Button1"),
            Qt::LeftButton);
        *error = dialog->isVisible() ? "the window stayed open" : "";
        if (dialog->isVisible()) dialog->reject();
      });
      if (!TriggerMenu("月指定データ削除(&D)")) return "no menu command";
      return *error;
    }
    if (verb == "member-add" || verb == "member-delete") {
      std::string name, address;
      if (!(in >> name) || (verb == "member-add" && !(in >> address))) {
        return "usage: member-add NAME ADDR | member-delete NAME";
      }
      const bool add = verb == "member-add";
      TForm4* dialog = program_.UserDirectory();
      auto error = std::make_shared<std::string>("the window did not open");
      WhenShown(dialog, [this, dialog, error, add, name, address] {
        *error = "";
        if (add) {
          dialog->findChild<QLineEdit*>("Edit1")->setText(
              QString::fromStdString(name));
          dialog->findChild<QLineEdit*>("Edit2")->setText(
              QString::fromStdString(address));
          QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"),
                            Qt::LeftButton);
        } else {
          auto* names = dialog->findChild<QListWidget*>("ListBox1");
          const auto found =
              names->findItems(QString::fromStdString(name), Qt::MatchExactly);
          if (found.isEmpty()) {
            *error = "no member " + name;
          } else {
            names->setCurrentItem(found.first());
            ui_.yes_no_answers.push_back(true);  // 削除 asks first
            QTest::mouseClick(dialog->findChild<QPushButton*>("Button3"),
                              Qt::LeftButton);
          }
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>("Button4"),
                          Qt::LeftButton);
        if (dialog->isVisible()) {
          *error = "the window stayed open";
          dialog->done(0);
        }
      });
      if (!TriggerMenu("ユーザー追加(&U)")) return "no menu command";
      return *error;
    }
    if (verb == "pending") {
      Say("pending " +
          std::to_string(program_.MainWindow()->Tracker().Waiting()));
      return "";
    }
    return std::nullopt;
  }

  bool TriggerMenu(const char* caption) {
    for (QAction* action : program_.MainWindow()->findChildren<QAction*>()) {
      if (action->text() == QString::fromUtf8(caption) && action->isEnabled()) {
        action->trigger();
        return true;
      }
    }
    return false;
  }

  static bool SelectRow(TForm3* dialog, int row) {
    auto* list = dialog->findChild<QListWidget*>("ListBox1");
    if (row < 0 || row >= list->count()) return false;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
    return true;
  }

  // "終了", or Escape in the edit line.
  static void Close(TForm3* dialog, bool escape) {
    if (escape) {
      QTest::keyClick(dialog->findChild<QLineEdit*>("Edit1"), Qt::Key_Escape);
    } else {
      QTest::mouseClick(dialog->findChild<QPushButton*>("Button4"),
                        Qt::LeftButton);
    }
  }

  // Opens "修正(&S)" on day M/D of the shown year and runs `act` in it; the
  // reason it failed, or empty.
  std::string InModifyDialog(int month, int day,
                             std::function<std::string(TForm3*)> act) {
    TForm1& form = *program_.MainWindow();
    form.MonthView().SetDate(form.MonthView().Year(), month, day);
    TForm3* dialog = program_.ModifyDialog();
    auto error =
        std::make_shared<std::string>("the modification window did not open");
    WhenShown(dialog, [dialog, error, act] {
      *error = act(dialog);
      if (error->empty() && dialog->isVisible()) {
        *error = "the modification window stayed open";
      }
      if (dialog->isVisible()) dialog->done(0);
    });
    if (!TriggerMenu("修正(&S)")) return "no 修正 command";
    return *error;
  }

  // What "dump" prints.
  std::vector<std::string> DumpLines() {
    TForm1& form = *program_.MainWindow();
    const TDailyCalendar& day_view = form.DayView();
    std::vector<std::string> lines;
    lines.push_back("date " + std::to_string(day_view.Year()) + " " +
                    std::to_string(day_view.Month()) + " " +
                    std::to_string(day_view.Day()));
    for (const std::string& line : form.WeekStrip().SpecialDayList()) {
      lines.push_back("week " + ToDisplayText(line));
    }
    for (const std::string& line : day_view.SpecialDayList()) {
      lines.push_back("day " + ToDisplayText(line));
    }
    lines.push_back("daytext " +
                    ToDisplayText(day_view.GetDayText(
                        day_view.Year(), day_view.Month(), day_view.Day())));
    lines.push_back("status " + form.StatusText(0).toStdString());
    for (const QString& text : ui_.Texts()) {
      lines.push_back("box " + text.toStdString());
    }
    return lines;
  }

  // Steps the event loop until the dump holds `line` (ten seconds at most),
  // then prints the dump.
  std::string WaitFor(const std::string& line) {
    std::vector<std::string> dump;
    auto holds = [&] {
      dump = DumpLines();
      return std::find(dump.begin(), dump.end(), line) != dump.end();
    };
    const bool held = StepUntil(holds) || StepUntil(holds);
    for (const std::string& l : dump) Say(l);
    return held ? "" : "never shown: " + line;
  }

  ClientProgram& program_;
  FakePlatformUi& ui_;
  QSocketNotifier input_;
  std::string partial_;
  std::deque<std::string> pending_;
  bool quitting_ = false;
};

}  // namespace
}  // namespace velta

int main(int argc, char* argv[]) {
  QString folder = QDir::currentPath();
  std::string telegram_port = "0";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--dir") {
      folder = QString::fromLocal8Bit(argv[i + 1]);
    } else if (option == "--telegram-port") {
      telegram_port = argv[i + 1];
    }
  }
  QDir::setCurrent(folder);

  QApplication app(argc, argv);
  QApplication::setApplicationName("velta");
  QApplication::setOrganizationName("PelmotApp");
  QApplication::setQuitOnLastWindowClosed(false);
  velta::InstallFontSubstitutions();

  // The settings file of the real program, "PelmotApp/velta.ini".
  velta::IniSettingsStore store(velta::ProgramSettingsPath("velta"));
  velta::FakePlatformUi ui;
  ui.on_shown = [](const velta::FakePlatformUi::Shown& shown) {
    velta::Say("shown " + shown.text.toStdString());
  };
  velta::ClientOptions options;
  options.folder = velta::PathFromQString(QDir::currentPath());
  options.store = &store;
  options.ui = &ui;
  options.telegram_port = telegram_port;
  velta::ClientProgram program(options);
  if (!program.Start()) {
    std::fprintf(stderr, "velta_test_client: another copy runs\n");
    return 3;
  }
  program.MainWindow()->OnClosed = [] { QApplication::quit(); };
  velta::RemoteControl remote(program, ui);
  return QApplication::exec();
}
