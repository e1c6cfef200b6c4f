/*
 * Runs the whole client program on a temporary shared folder, with an in-memory settings store and
 * a recording platform UI in place of real boxes. Each test first writes the shared files it needs
 * (velta.lst, user.dat, addr.dat), builds its options with ClientOptionsForTest and calls Start
 * before touching any window. After that, the program's accessors hand back the other windows,
 * creating them on first use. The first-start test calls AskSharedFolderFirst on its own, with no
 * program built. An empty ui.Texts() at the end of a test checks that the UI recorded no texts
 * along the way.
 */
#include "client/app/client_program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include "client/app/client_options_for_test.h"
#include "client/entry/entry_input_dialog.h"
#include "client/help/about_box.h"
#include "client/main_window/main_window.h"
#include "client/maintenance/month_deletion_dialog.h"
#include "client/members/user_directory_dialog.h"
#include "client/settings/memory_settings_store.h"
#include "client/settings/settings_dialog.h"
#include "client/telegram/telegram_form.h"
#include "desktop/fake_platform_ui.h"
#include "net/testing/net_test_support.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::ClientOptionsForTest;
using testing::ListenLoopback;
using testing::TempFolder;
using testing::WriteBytes;

TEST(ClientProgramTest, StartCreatesTheWindowsAndShowsTheMainWindow) {
  TempFolder folder;
  // The single line "10,3,x" must come back unchanged as the month view's special-day list, which
  // shows the main window loaded the folder's list at start.
  WriteBytes(folder / "velta.lst", "10,3,x\r\n");
  WriteBytes(folder / "user.dat", "");
  WriteBytes(folder / "addr.dat", "");
  MemorySettingsStore store;
  FakePlatformUi ui;
  const ClientOptions options = ClientOptionsForTest(folder.path(), store, ui);
  ClientProgram program(options);
  ASSERT_TRUE(program.Start());

  TForm1* form1 = program.MainWindow();
  ASSERT_NE(form1, nullptr);
  EXPECT_TRUE(form1->isVisible());
  EXPECT_EQ(form1->MonthView().SpecialDayList(), LineList{"10,3,x"});
  ASSERT_NE(program.EntryInput(), nullptr);
  EXPECT_EQ(program.EntryInput()->windowTitle(), "入力画面");
  ASSERT_NE(program.AboutBox(), nullptr);
  ASSERT_NE(program.UserDirectory(), nullptr);
  ASSERT_NE(program.DetailNotes(), nullptr);
  ASSERT_NE(program.SettingsDialog(), nullptr);
  EXPECT_EQ(program.SettingsDialog()->windowTitle(), "環境設定");
  // The store holds no "shareddir", so the folder field Edit5 falls back to the folder the program
  // was started on.
  program.SettingsDialog()->show();  // Nothing saved: the folder in use.
  EXPECT_EQ(program.SettingsDialog()->findChild<QLineEdit*>("Edit5")->text(),
            QString::fromStdString(folder.path().string()));
  program.SettingsDialog()->hide();
  ASSERT_NE(program.Help(), nullptr);
  ASSERT_NE(program.Telegrams(), nullptr);
  EXPECT_TRUE(program.Telegrams()->ListenerError().isEmpty());
  // The month deletion window presets from the main window's week strip.
  TForm9* form9 = program.MonthDeletion();
  ASSERT_NE(form9, nullptr);
  // Setting the month view to 2026-10-05 must move the deletion window's week_strip_month to 10,
  // so the hook from the main window reaches form9 after Start.
  form1->MonthView().SetDate(2026, 10, 5);
  EXPECT_EQ(form9->week_strip_month(), 10);
  EXPECT_TRUE(ui.Texts().empty());
}

TEST(ClientProgramTest, FirstStartAsksForTheSharedFolderBeforeAnythingElse) {
  TempFolder folder;
  for (const char* name : {"velta.lst", "user.dat", "addr.dat"}) {
    WriteBytes(folder / name, "");
  }
  const QString chosen = QString::fromStdString(folder.path().string());
  // Two passes, one applying with Button1 and one closing with Button2; each pass has its own
  // store and UI, so the closing pass cannot see what the applying pass saved.
  for (const bool apply : {true, false}) {
    MemorySettingsStore store;
    FakePlatformUi ui;
    // The folder picker opened by Button4 is answered with the temporary folder.
    ui.file_answers = {chosen};
    TClientSettings settings;
    QString caption;
    // A zero-delay timer runs only once AskSharedFolderFirst has entered the dialog's modal loop,
    // so the clicks happen inside that loop.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      caption = dialog->windowTitle();
      QTest::mouseClick(dialog->findChild<QPushButton*>("Button4"),
                        Qt::LeftButton);
      QTest::mouseClick(
          dialog->findChild<QPushButton*>(apply ? "Button1" : "Button2"),
          Qt::LeftButton);
    });
    // Safety net: never leave a modal loop running if the step above failed.
    QTimer::singleShot(5000, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    const std::optional<QString> folder_chosen =
        AskSharedFolderFirst(settings, store, ui);
    EXPECT_EQ(caption, "初期設定");
    if (apply) {
      EXPECT_EQ(folder_chosen, chosen);
      EXPECT_EQ(store.values.at("shareddir"), folder.path().string());
      EXPECT_EQ(store.values.at("svrname"), "127.0.0.1");
    } else {
      EXPECT_FALSE(folder_chosen.has_value());
      EXPECT_TRUE(store.values.empty());
    }
    // The folder picker, then only the "next start" notice of 反映.
    ASSERT_FALSE(ui.shown.empty());
    EXPECT_EQ(ui.shown[0].kind, FakePlatformUi::Kind::kDirectory);
    // With apply, two shows are expected (the picker and the notice); with close, only the picker.
    EXPECT_EQ(ui.shown.size(), apply ? 2u : 1u);
  }
}

// The week strip of the first picture is painted on another thread while the
// window is shown; the window lays out as it was predicted, so that picture
// is the one shown, and it is the picture this thread paints.
TEST(ClientProgramTest, TheFirstWeekStripIsPaintedAheadAndShown) {
  TempFolder folder;
  const QDate today = QDate::currentDate();
  std::string list;
  // Seven days, from three before today to three after, so the week strip around today holds
  // entries whatever weekday the test runs on.
  for (int d = -3; d <= 3; ++d) {
    const QDate day = today.addDays(d);
    list += std::to_string(day.month()) + "," + std::to_string(day.day()) +
            ",\x8e\x52\x93\x63\x8f\x6f\x92\xa3\r\n";  // 山田出張
  }
  WriteBytes(folder / "velta.lst", list);
  WriteBytes(folder / "user.dat", "");
  WriteBytes(folder / "addr.dat", "");
  // A listener stands in for the server, so that the first activation
  // connects instead of asking for settings.
  int port = 0;
  const int listener = ListenLoopback(&port);
  ASSERT_GE(listener, 0);
  MemorySettingsStore store;
  store.WriteText("svrname", "127.0.0.1");
  store.WriteText("svrport", std::to_string(port));
  FakePlatformUi ui;
  const ClientOptions options = ClientOptionsForTest(folder.path(), store, ui);
  ClientProgram program(options);
  ASSERT_TRUE(program.Start());
  WeeklyCalendarWidget* week = program.MainWindow()->WeeklyCalendar1();
  QDeadlineTimer deadline(5000);
  // Pumps events in 20 ms steps for at most 5 seconds, until the week strip reports that one
  // picture painted ahead was shown.
  while (week->AheadPicturesShown() == 0 && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_EQ(week->AheadPicturesShown(), 1);
  const QImage shown = week->Bitmap().copy();
  // Redrawing on this thread must give a bitmap equal to the one painted ahead; a layout that
  // differed from the prediction would make them differ.
  week->Redraw();
  EXPECT_EQ(week->Bitmap(), shown);
  ::close(listener);
}

TEST(ClientProgramTest, ATelegramPortInUseIsNotedInTheStatusBar) {
  TempFolder folder;
  WriteBytes(folder / "velta.lst", "");
  WriteBytes(folder / "user.dat", "");
  WriteBytes(folder / "addr.dat", "");
  int port = 0;
  // This listener keeps the port occupied, so the telegram window cannot listen there and records
  // an error instead.
  const int taken = ListenLoopback(&port);
  MemorySettingsStore store;
  FakePlatformUi ui;
  ClientOptions options = ClientOptionsForTest(folder.path(), store, ui);
  options.telegram_port = std::to_string(port);
  ClientProgram program(options);
  ASSERT_TRUE(program.Start());
  // The telegram window follows the main window's first paint, or comes on
  // first use.
  const QString error = program.Telegrams()->ListenerError();
  const auto* note =
      program.MainWindow()->findChild<QLabel*>("TelegramListenerNote");
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->text().contains(QString::number(port)));
  // The status-bar note repeats the listener's error text exactly, and that text includes the port
  // number.
  EXPECT_EQ(note->text(), error);
  ::close(taken);
}

}  // namespace
}  // namespace velta
