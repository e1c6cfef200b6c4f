/*
 * Runs the real TForm1 window against a TTCPServer in the same process, a temporary folder holding
 * velta.lst, a memory settings store and a FakePlatformUi that records every box. The fixture
 * builds the form lazily, so a test can first change the settings, the list file or the openers.
 * Connect activates the form and steps the Qt loop until the server has accepted the socket and
 * the status reports the login. The server's callbacks collect the accepted sockets and all
 * received text, so tests can push broadcasts and compare the change notices byte for byte. The
 * tests cover menus, broadcast reloads, change tracking, disconnection, first run, resizing, the
 * tray, jumps, the timer, list maintenance and the stored holiday law.
 */
#include "client/main_window/main_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <algorithm>

#include "client/common/field_text.h"
#include "client/common/main_window_texts.h"
#include "client/settings/memory_settings_store.h"
#include "client/maintenance/month_deletion_dialog.h"
#include "client/common/window_test_support.h"
#include "desktop/fake_platform_ui.h"
#include "desktop/qt_event_loop.h"
#include "net/tcp_server.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ReadBytes;
using testing::StepUntil;
using testing::TempFolder;
using testing::WriteBytes;

// A server socket in the same process on a free loopback port.
class MainWindowTest : public ::testing::Test {
 protected:
  // The server opens before the settings are filled, because port "0" lets the system pick a free
  // port and that port is only known once the socket exists.
  MainWindowTest() {
    server_.SetPort("0");
    // Accepted socket handles are kept so tests can send broadcasts to accepted_[0], the window's
    // connection.
    server_.OnAccept = [this](TCustomWSocket*, int socket) {
      accepted_.push_back(socket);
    };
    // Received text is appended and never cleared, so received_ holds every notice sent during the
    // test, in order.
    server_.OnData = [this](TCustomWSocket*, int socket) {
      received_ += server_.ReceiveText(socket);
    };
    server_.Open();
    store_.values = {{"svrname", "127.0.0.1"},
                     {"svrport", server_.LocalPort(server_.SocketHandle())},
                     {"usename", "山田"}};
    // Writing the list in the constructor means any form built later loads these two September
    // lines at creation.
    WriteList({"9,22,山田年休", "9,24,佐藤出張"});
  }

  // Each line is converted with ToFileText and ended with CRLF, the form in which the window reads
  // the list file.
  void WriteList(std::initializer_list<const char*> utf8_lines) {
    std::string bytes;
    for (const char* line : utf8_lines) bytes += ToFileText(line) + "\r\n";
    WriteBytes(folder_ / "velta.lst", bytes);
  }

  // Because the form is built on first use, form_.reset() followed by Form() gives a fresh window
  // that reads the current store, which the holiday-law test relies on.
  TForm1& Form() {
    if (!form_) {
      form_ = std::make_unique<TForm1>(folder_.path(), store_, ui_, loop_);
    }
    return *form_;
  }

  // Both conditions are needed: a socket can be accepted before the login status is shown.
  void Connect() {
    Form().Activated();
    ASSERT_TRUE(StepUntil([&] {
      return !accepted_.empty() &&
             Form().StatusText(0).endsWith(kLoggedInSuffix);
    }));
  }

  // Returns the first action whose text matches, mnemonic included, or nullptr, so callers assert
  // non-null before using the result.
  QAction* Action(const QString& caption) {
    for (QAction* action : Form().findChildren<QAction*>()) {
      if (action->text() == caption) return action;
    }
    return nullptr;
  }

  LineList Lines(std::initializer_list<const char*> utf8_lines) {
    LineList lines;
    for (const char* line : utf8_lines) lines.push_back(ToFileText(line));
    return lines;
  }

  // Members are destroyed in reverse order, so form_ goes before the UI, the store, the folder,
  // the server and the loop it uses.
  QtEventLoop loop_;
  TTCPServer server_{loop_};
  TempFolder folder_;
  MemorySettingsStore store_;
  FakePlatformUi ui_;
  std::unique_ptr<TForm1> form_;
  std::vector<int> accepted_;
  std::string received_;
};

// The month view and the week strip start with the two published lines. The day view starts with
// none, and its holiday list is a different size from theirs.
TEST_F(MainWindowTest, CreationLoadsTheMonthViewAndTheWeekStrip) {
  TForm1& form = Form();
  EXPECT_EQ(form.windowTitle(), "velta");
  const LineList published = Lines({"9,22,山田年休", "9,24,佐藤出張"});
  EXPECT_EQ(form.MonthView().SpecialDayList(), published);
  EXPECT_EQ(form.WeekStrip().SpecialDayList(), published);
  EXPECT_TRUE(form.DayView().SpecialDayList().empty());
  EXPECT_EQ(form.MonthView().HolidayList().size(), 15u);
  EXPECT_EQ(form.WeekStrip().HolidayList(), form.MonthView().HolidayList());
  EXPECT_EQ(form.DayView().HolidayList().size(), 13u);
  EXPECT_EQ(form.HolidayLaw(), hlCurrent);
  EXPECT_FALSE(form.StatusText(1).isEmpty());
}

// The sort item exists but is hidden. The modify item stays disabled until an opener is set for
// it.
TEST_F(MainWindowTest, MenusCarryTheirCaptionsAndTheSortItemIsHidden) {
  QStringList menus;
  for (QAction* action : Form().menuBar()->actions()) menus << action->text();
  EXPECT_EQ(menus, QStringList({"ﾌｧｲﾙ(&F)", "編集(&E)", "オプション(&O)",
                                "電報(&T)", "ﾍﾙﾌﾟ(&H)"}));
  for (const char* caption :
       {"ファイルを開く(&O)", "ファイルを保存(&S)", "終了(&X)", "修正(&S)",
        "ユーザー追加(&U)", "月指定データ削除(&D)", "バックアップ作成(&B)",
        "環境設定(&J)", "発信(&T)", "目次(&C)", "ﾄﾋﾟｯｸの検索(&S)...",
        "ﾍﾙﾌﾟの使い方(&H)", "ﾊﾞｰｼﾞｮﾝ情報(&A)..."}) {
    ASSERT_NE(Action(caption), nullptr) << caption;
    EXPECT_TRUE(Action(caption)->isVisible()) << caption;
  }
  ASSERT_NE(Action("ファイルソート(&F)"), nullptr);
  EXPECT_FALSE(Action("ファイルソート(&F)")->isVisible());
  // Windows that are not there yet leave their items disabled.
  EXPECT_FALSE(Action("修正(&S)")->isEnabled());
  Form().SetModifyDialogOpener([] {});
  EXPECT_TRUE(Action("修正(&S)")->isEnabled());
}

// The broadcast's content does not matter: on any line from the server, the window rereads
// velta.lst and passes the file's lines to every view and listener.
TEST_F(MainWindowTest, ConnectingAndABroadcastReloadEveryCopy) {
  std::vector<LineList> copies;
  Form().AddBroadcastListener(
      [&](const LineList& lines) { copies.push_back(lines); });
  Connect();
  EXPECT_EQ(Form().StatusText(0).toStdString(),
            "127.0.0.1 のサーバーに 山田 としてログインしました");
  EXPECT_EQ(Form().DayView().SpecialDayList().size(), 2u);

  // The file is rewritten before the broadcast is sent, so the reload sees three lines, not the
  // two from the constructor.
  WriteList({"9,22,山田年休", "9,23,鈴木午前半休", "9,24,佐藤出張"});
  server_.SendText(accepted_[0], "9,23,x\r\n");
  ASSERT_TRUE(StepUntil([&] { return !copies.empty(); }));
  const LineList three =
      Lines({"9,22,山田年休", "9,23,鈴木午前半休", "9,24,佐藤出張"});
  EXPECT_EQ(copies, std::vector<LineList>{three});
  EXPECT_EQ(Form().WeekStrip().SpecialDayList(), three);
  EXPECT_EQ(Form().DayView().SpecialDayList(), three);
}

TEST_F(MainWindowTest, ASentChangeIsCheckedAgainstTheNextLists) {
  Connect();
  // Changes made before the server is known to be an older one (it sends
  // no greeting) wait for that first.
  Form().Tracker().SetWaitMs(kGreetingWaitMs + 1000);
  const ListChange arrives = ListChange::Add(ToFileText("7,9,山田会議"));
  const ListChange lost = ListChange::Add(ToFileText("7,10,山田年休"));
  const LineList before = Form().MonthView().SpecialDayList();
  // Both changes are made on the same `before` list, and the server must receive their notices in
  // order.
  Form().SendChange(arrives, before);
  Form().SendChange(lost, before);
  const std::string notices =
      EncodeChangeNotice(arrives) + EncodeChangeNotice(lost);
  ASSERT_TRUE(StepUntil([&] { return received_.size() >= notices.size(); }));
  EXPECT_EQ(received_, notices);

  // The broadcast shows the first change only.
  WriteList({"9,22,山田年休", "7,9,山田会議"});
  server_.SendText(accepted_[0], "x\r\n");
  // Waits first for the tracker to hold a pending check and then for it to finish, so any
  // not-arrived box has been shown before the texts are read.
  ASSERT_TRUE(StepUntil([&] { return Form().Tracker().Waiting() == 1; }));
  ASSERT_TRUE(StepUntil([&] { return Form().Tracker().Waiting() == 0; }));
  const QString lost_message =
      QString::fromStdString(NotArrivedMessage("追加 7,10,山田年休"));
  const std::vector<QString> texts = ui_.Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), lost_message), 1);
  EXPECT_THAT(texts, ::testing::Not(Contains(QString::fromStdString(
                         NotArrivedMessage("追加 7,9,山田会議")))));
}

// Closing the server must not close the window. It becomes read-only: status, caption suffix,
// disabled shared-file commands with a reason tip, and a double-click that opens no entry dialog.
TEST_F(MainWindowTest, TheServerGoingAwayLeavesTheWindowReadOnly) {
  bool closed = false;
  Form().OnClosed = [&] { closed = true; };
  int entry_dialogs = 0;
  Form().SetEntryDialogOpener([&](int, int) { ++entry_dialogs; });
  Form().SetModifyDialogOpener([] {});
  Connect();
  EXPECT_TRUE(Action("修正(&S)")->isEnabled());
  server_.Close();
  ASSERT_TRUE(
      StepUntil([&] { return Form().StatusText(0) == kNotConnectedStatus; }));
  EXPECT_FALSE(closed);
  EXPECT_TRUE(ui_.Texts().empty());
  EXPECT_TRUE(Form().windowTitle().contains(kNotConnectedCaptionSuffix));
  // Commands that change shared files are off, and say why.
  for (const char* caption :
       {"修正(&S)", "ユーザー追加(&U)", "月指定データ削除(&D)"}) {
    EXPECT_FALSE(Action(caption)->isEnabled()) << caption;
    EXPECT_EQ(Action(caption)->statusTip(), kNotConnectedReason) << caption;
  }
  EXPECT_TRUE(Action("発信(&T)") != nullptr);
  QTest::mouseDClick(Form().MonthlyCalendar1(), Qt::LeftButton);
  EXPECT_EQ(entry_dialogs, 0);
  // The refused double-click explains itself in status field 0 instead of opening a box.
  EXPECT_EQ(Form().StatusText(0), kNotConnectedReason);
}

TEST_F(MainWindowTest, FirstRunGoesOnWithoutEnding) {
  store_.values.clear();
  bool closed = false;
  Form().OnClosed = [&] { closed = true; };
  Form().Activated();
  // No dialog here gives a port: it is asked for once, then noted.
  EXPECT_THAT(ui_.Texts(), ElementsAre(QString(kMissingPortMessage)));
  EXPECT_EQ(Form().StatusText(0), kNoPortStatus);
  Form().Activated();
  EXPECT_EQ(ui_.Texts().size(), 1);
  EXPECT_EQ(store_.values["svrname"], "127.0.0.1");
  QCoreApplication::processEvents();
  EXPECT_FALSE(closed);
  EXPECT_TRUE(accepted_.empty());
}

// 590 x 450 outside gives the same status width, 531, and day-view width, 295, as PaneSizesFor in
// the logic test.
TEST_F(MainWindowTest, ResizingFollowsTheRules) {
  TForm1& form = Form();
  form.show();
  // The rules use the outer size: make the frame 590 x 450.
  const QSize frame = form.frameGeometry().size() - form.size();
  form.resize(590 - frame.width(), 450 - frame.height());
  // Waits because the new layout is applied through resize events that the loop must process
  // first.
  ASSERT_TRUE(StepUntil([&] { return form.StatusWidth() == 531; }));
  EXPECT_EQ(form.DailyCalendar1()->width(), 295);
  EXPECT_EQ(form.WeeklyCalendar1()->height() + form.statusBar()->height(), 180);
}

// Escape hides the window, or minimises it when there is no tray. Restoring it rereads velta.lst,
// so the day view shows "1,1,new".
TEST_F(MainWindowTest, EscapeHidesAndTheTrayBringsBackAFreshList) {
  Form().show();
  Connect();
  QTest::keyClick(Form().MonthlyCalendar1(), Qt::Key_Escape);
  // Without a tray the window is minimised instead of hidden.
  EXPECT_TRUE(Form().isHidden() || Form().isMinimized());
  WriteList({"1,1,new"});
  Form().RestoreFromTray();
  EXPECT_TRUE(Form().isVisible());
  EXPECT_FALSE(Form().isMinimized());
  EXPECT_EQ(Form().DayView().SpecialDayList(), LineList{"1,1,new"});

  // The toolbar's boxes and JUMP hide the window as well.
  QTest::keyClick(Form().findChild<QSpinBox*>("SpinEdit1"), Qt::Key_Escape);
  EXPECT_TRUE(Form().isHidden() || Form().isMinimized());
  Form().RestoreFromTray();

  // A missing list is shown and the window keeps its lists.
  std::filesystem::remove(folder_ / "velta.lst");
  Form().RestoreFromTray();
  EXPECT_THAT(ui_.Texts().back().toStdString(), HasSubstr("velta.lst"));
  EXPECT_EQ(Form().WeekStrip().SpecialDayList(), LineList{"1,1,new"});
}

// An empty year box gives the ParseBoxNumber message in a box and leaves the day view on
// 2026-09-12. Valid boxes then jump to the first of that month.
TEST_F(MainWindowTest, JumpWithABadYearShowsTheErrorAndStays) {
  Form().MonthView().SetDate(2026, 9, 12);
  auto* year_edit =
      Form().findChild<QSpinBox*>("SpinEdit1")->findChild<QLineEdit*>();
  year_edit->setText("");
  QTest::mouseClick(Form().findChild<QPushButton*>("JumpButton"),
                    Qt::LeftButton);
  EXPECT_THAT(ui_.Texts(),
              ElementsAre(QString("'' は有効な整数ではありません。")));
  EXPECT_EQ(Form().DayView().JuliusDay(), DateToJulius(2026, 9, 12));

  Form().findChild<QSpinBox*>("SpinEdit1")->setValue(2027);
  Form().findChild<QSpinBox*>("SpinEdit2")->setValue(3);
  QTest::mouseClick(Form().findChild<QPushButton*>("JumpButton"),
                    Qt::LeftButton);
  EXPECT_EQ(Form().DayView().JuliusDay(), DateToJulius(2027, 3, 1));
}

// The double-click uses the month view's date, 9/24, as the month and day for the entry dialog.
TEST_F(MainWindowTest, DoubleClickOpensTheEntryDialogForTheMonthViewsDay) {
  std::vector<std::pair<int, int>> opened;
  Form().SetEntryDialogOpener(
      [&](int month, int day) { opened.emplace_back(month, day); });
  Form().MonthView().SetDate(2026, 9, 24);
  Form().WeeklyCalendar1()->OnDblClick();
  EXPECT_THAT(opened, ElementsAre(std::pair(9, 24)));
}

// With the injected clock, 9:59:59 writes nothing and 10:00:00 writes the week strip's lines to
// velta.tim.
TEST_F(MainWindowTest, TheTimerWritesTheWeekStripsListOnTheHour) {
  Form().WeekStrip().SetSpecialDayList({"1,2,week"});
  LocalTime now{2026, 9, 12, 9, 59, 59};
  Form().Snapshot().Now = [&] { return now; };
  Form().TimerTick();
  EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.tim"));
  now = {2026, 9, 12, 10, 0, 0};
  Form().TimerTick();
  EXPECT_EQ(ReadBytes(folder_ / "velta.tim"), "1,2,week\r\n");
}

// The scripted Yes/No answers and file choices are consumed in the order the prompts appear, so
// each list below matches one command's questions.
TEST_F(MainWindowTest, OpenAndMonthDeletionGoToTheServer) {
  WriteBytes(folder_ / "other.lst", "1,5,opened\r\n");
  const std::string published = ReadBytes(folder_ / "velta.lst");
  TForm9 form9(Form().Maintenance(), ui_, &Form());
  MainWindowDialogs dialogs;
  dialogs.month_deletion = &form9;
  Form().SetDialogs(dialogs);
  Connect();

  ui_.yes_no_answers = {true, true};  // read the file; replace the list
  ui_.file_answers = {QString::fromStdString((folder_ / "other.lst").string())};
  Action("ファイルを開く(&O)")->trigger();
  EXPECT_EQ(Form().MonthView().SpecialDayList(), LineList{"1,5,opened"});
  std::string notices =
      EncodeChangeNotice(ListChange::ReplaceAll({"1,5,opened"}));
  ASSERT_TRUE(StepUntil([&] { return received_.size() >= notices.size(); }));
  EXPECT_EQ(received_, notices);

  // Backup and save write the week strip's lines: the opened ones.
  ui_.yes_no_answers = {true};
  Action("バックアップ作成(&B)")->trigger();
  EXPECT_EQ(ReadBytes(folder_ / "velta.bak"), "1,5,opened\r\n");
  ui_.file_answers = {QString::fromStdString((folder_ / "saved.lst").string())};
  Action("ファイルを保存(&S)")->trigger();
  EXPECT_EQ(ReadBytes(folder_ / "saved.lst"), "1,5,opened\r\n");

  // Deleting September, after a Yes that names it, is sent as a change;
  // velta.tmp holds velta.lst without September for an older server.
  Form().MonthView().SetDate(2026, 10, 1);
  form9.show();
  ASSERT_EQ(form9.findChild<QSpinBox*>("SpinEdit1")->value(), 9);
  ui_.yes_no_answers = {true};
  QTest::mouseClick(form9.findChild<QPushButton*>("Button1"), Qt::LeftButton);
  EXPECT_THAT(ui_.Texts(),
              Contains(QString::fromStdString(DeleteMonthQuestion(9))));
  // The published list holds only September lines, 9/22 and 9/24, so the proposal without
  // September is empty. velta.lst itself is untouched, since only the server writes it.
  EXPECT_EQ(ReadBytes(folder_ / "velta.tmp"), "");
  EXPECT_EQ(ReadBytes(folder_ / "velta.lst"), published);
  notices += EncodeChangeNotice(ListChange::DeleteMonth(9));
  ASSERT_TRUE(StepUntil([&] { return received_.size() >= notices.size(); }));
  EXPECT_EQ(received_, notices);
  // No prompt went without a scripted answer.
  EXPECT_EQ(ui_.unscripted, 0);
}

// The classic-law choice is saved as "classic" under "holidaylaw", reaches the week strip, and
// turns the rokuyo field to the fallback text.
TEST_F(MainWindowTest, TheHolidayLawIsAStoredChoice) {
  Form().MonthView().SetDate(2026, 9, 22);
  EXPECT_THAT(Form().DayView().GetDayText(2026, 9, 22),
              HasSubstr(ToFileText("国民の休日")));
  Action("祝日を従来の設定リストで表示(&L)")->trigger();
  EXPECT_EQ(Form().HolidayLaw(), hlClassic);
  EXPECT_EQ(Form().WeekStrip().HolidayLaw(), hlClassic);
  EXPECT_EQ(store_.values["holidaylaw"], "classic");
  EXPECT_EQ(Form().StatusText(1), "不明");

  // A new window starts with the stored choice.
  form_.reset();
  EXPECT_EQ(Form().HolidayLaw(), hlClassic);
  EXPECT_TRUE(Action("祝日を従来の設定リストで表示(&L)")->isChecked());
}

}  // namespace
}  // namespace velta
