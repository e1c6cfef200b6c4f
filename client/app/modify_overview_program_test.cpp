// The modification dialog and the month overview inside the client program:
// the main window's commands open them, broadcasts and the holiday law reach
// them, and a change made in one client's modification dialog reaches
// another client through a server socket in the same process that does what
// the server does with an update notice.
#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "client/app/client_options_for_test.h"
#include "client/app/client_program.h"
#include "client/main_window/main_window.h"
#include "client/common/main_window_texts.h"
#include "client/settings/memory_settings_store.h"
#include "client/modify/modify_dialog.h"
#include "client/overview/month_overview_dialog.h"
#include "client/common/window_test_support.h"
#include "desktop/fake_platform_ui.h"
#include "desktop/qt_event_loop.h"
#include "net/tcp_server.h"
#include "schedule/list_sort.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::ReadBytes;
using testing::StepUntil;
using testing::TempFolder;
using testing::WriteBytes;

class ModifyOverviewProgramTest : public ::testing::Test {
 protected:
  ModifyOverviewProgramTest() {
    // On an update notice: "velta.tmp" becomes the sorted "velta.lst" and
    // its text goes to every client.
    server_.SetPort("0");
    server_.OnData = [this](TCustomWSocket*, int socket) {
      notices_ += server_.ReceiveText(socket);
      const LineList proposed = LoadLines(folder_ / "velta.tmp");
      SaveLines(folder_ / "velta.lst", proposed);
      SortListFile(folder_ / "velta.lst");
      for (int i = 0; i < server_.Clients().Count(); ++i) {
        server_.SendText(server_.Clients().Items(i), JoinLines(proposed));
      }
    };
    server_.Open();
    store_.values = {{"svrname", "127.0.0.1"},
                     {"svrport", server_.LocalPort(server_.SocketHandle())},
                     {"usename", "Abe"}};
    WriteBytes(folder_ / "velta.lst", "6,5,Abe\r\n6,6,Ito\r\n");
    WriteBytes(folder_ / "user.dat", "");
    WriteBytes(folder_ / "addr.dat", "");
  }

  // Starts a client on the shared folder and waits until it has logged in.
  std::unique_ptr<ClientProgram> StartClient() {
    auto program = std::make_unique<ClientProgram>(
        testing::ClientOptionsForTest(folder_.path(), store_, ui_));
    EXPECT_TRUE(program->Start());
    TForm1* form1 = program->MainWindow();
    form1->Activated();
    EXPECT_TRUE(StepUntil(
        [&] { return form1->StatusText(0).endsWith(kLoggedInSuffix); }));
    form1->MonthView().SetDate(2001, 6, 5);
    return program;
  }

  // The main window's command whose caption or hint is `text`.
  static QAction* Command(TForm1* form1, const QString& text) {
    for (QAction* action : form1->findChildren<QAction*>()) {
      if (action->text() == text || action->toolTip() == text) return action;
    }
    return nullptr;
  }

  // Runs `command` of `form1` and `while_open` once its dialog is modal.
  static void RunModal(TForm1* form1, const QString& command, QDialog* dialog,
                       const std::function<void()>& while_open) {
    QAction* action = Command(form1, command);
    ASSERT_NE(action, nullptr) << command.toStdString();
    ASSERT_TRUE(action->isEnabled());
    bool ran = false;
    QTimer::singleShot(0, dialog, [&] {
      ran = dialog->isVisible();
      while_open();
      if (dialog->isVisible()) dialog->reject();
    });
    action->trigger();
    EXPECT_TRUE(ran) << command.toStdString();
    EXPECT_FALSE(dialog->isVisible());
  }

  QtEventLoop loop_;
  TTCPServer server_{loop_};
  TempFolder folder_;
  MemorySettingsStore store_;
  FakePlatformUi ui_;
  std::string notices_;
};

TEST_F(ModifyOverviewProgramTest, ChangeInOneClientReachesTheOther) {
  std::unique_ptr<ClientProgram> a = StartClient();
  std::unique_ptr<ClientProgram> b = StartClient();
  TForm3* modify = a->ModifyDialog();

  // Client A deletes Abe's line and changes Ito's (on 6 June) in 修正画面.
  RunModal(a->MainWindow(), "修正(&S)", modify, [&] {
    EXPECT_EQ(modify->Logic().DayList(), LineList{"6,5,Abe"});
    modify->Logic().Select(0);
    modify->Logic().Delete();
    modify->Finish();
  });
  ASSERT_TRUE(StepUntil([&] {
    return b->MainWindow()->MonthView().SpecialDayList() == LineList{"6,6,Ito"};
  }));
  // The change itself travels; velta.tmp serves this tmp-only server.
  const std::string first = EncodeChangeNotice(ListChange::Remove("6,5,Abe"));
  EXPECT_EQ(notices_, first);
  EXPECT_EQ(ReadBytes(folder_ / "velta.lst"), "6,6,Ito\r\n");
  for (ClientProgram* client : {a.get(), b.get()}) {
    EXPECT_EQ(client->ModifyDialog()->Logic().FullList(), LineList{"6,6,Ito"});
    // The overview holds the list only while open: opening reads it.
    client->MonthOverview()->show();
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(client->MonthOverview()->Strip(i)->Logic().SpecialDayList(),
                LineList{"6,6,Ito"});
    }
    client->MonthOverview()->hide();
  }

  // The toolbar button opens the same dialog; B changes Ito's line.
  b->MainWindow()->MonthView().SetDate(2001, 6, 6);
  TForm3* modify_b = b->ModifyDialog();
  RunModal(b->MainWindow(), "予定を修正する", modify_b, [&] {
    modify_b->Logic().Select(0);
    modify_b->Logic().Modify();
    modify_b->Logic().SetEditText("6,6,Ito trip");
    modify_b->Logic().Apply();
    modify_b->Finish();
  });
  ASSERT_TRUE(StepUntil([&] {
    return a->MainWindow()->WeekStrip().SpecialDayList() ==
           LineList{"6,6,Ito trip"};
  }));
  ListChange change;
  change.steps = {{ChangeStep::Op::kRemove, "6,6,Ito", 0},
                  {ChangeStep::Op::kAdd, "6,6,Ito trip", 0}};
  EXPECT_EQ(notices_, first + EncodeChangeNotice(change));
  EXPECT_TRUE(ui_.Texts().empty());
}

TEST_F(ModifyOverviewProgramTest, OverviewOpensOnTheCurrentMonthAndFollowsLaw) {
  std::unique_ptr<ClientProgram> a = StartClient();
  TForm1* form1 = a->MainWindow();
  TForm5* overview = a->MonthOverview();
  overview->NextMonth();
  RunModal(form1, "月予定一覧表示", overview, [&] {
    const TWeeklyCalendar today;  // starts on today
    EXPECT_EQ(overview->Strip(0)->Logic().Month(), today.Month());
    EXPECT_EQ(overview->Strip(0)->Logic().Day(), 1);
  });

  EXPECT_EQ(overview->Strip(0)->Logic().HolidayLaw(), form1->HolidayLaw());
  const THolidayLaw other =
      form1->HolidayLaw() == hlCurrent ? hlClassic : hlCurrent;
  form1->SetHolidayLaw(other);
  EXPECT_EQ(overview->Strip(4)->Logic().HolidayLaw(), other);
  EXPECT_TRUE(ui_.Texts().empty());
}

}  // namespace
}  // namespace velta
