// The road of one update through the real windows: two client programs on
// one shared folder, and in place of the server program the few steps its
// data handler takes for an update notice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "client/app/client_options_for_test.h"
#include "client/app/client_program.h"
#include "client/entry/entry_input_dialog.h"
#include "client/common/field_text.h"
#include "client/main_window/main_window.h"
#include "client/common/main_window_texts.h"
#include "client/settings/memory_settings_store.h"
#include "client/common/window_test_support.h"
#include "desktop/fake_platform_ui.h"
#include "desktop/qt_event_loop.h"
#include "net/tcp_server.h"
#include "schedule/line_list.h"
#include "schedule/list_sort.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::CellCentre;
using testing::ReadBytes;
using testing::StepUntil;
using testing::TempFolder;
using testing::WhenShown;
using testing::WriteBytes;

// The server's handling of an update notice: "velta.tmp" becomes
// "velta.lst", sorted, and every client receives the list text.
class UpdateServerStandIn {
 public:
  UpdateServerStandIn(EventLoop& loop, std::filesystem::path folder)
      : server_(loop), folder_(std::move(folder)) {
    server_.SetPort("0");
    server_.OnData = [this](TCustomWSocket*, int socket) {
      server_.ReceiveText(socket);
      const LineList lines = LoadLines(folder_ / "velta.tmp");
      SaveLines(folder_ / "velta.lst", lines);
      SortListFile(folder_ / "velta.lst");
      for (int i = 0; i < server_.Clients().Count(); ++i) {
        server_.SendText(server_.Clients().Items(i), JoinLines(lines));
      }
    };
    server_.Open();
  }

  std::string Port() { return server_.LocalPort(server_.SocketHandle()); }

 private:
  TTCPServer server_;
  std::filesystem::path folder_;
};

// One member's client program.
struct Client {
  Client(const std::filesystem::path& folder, const std::string& port) {
    store.values = {
        {"svrname", "127.0.0.1"}, {"svrport", port}, {"usename", "x"}};
    // Telegrams on any free port: two clients run here.
    program = std::make_unique<ClientProgram>(
        testing::ClientOptionsForTest(folder, store, ui));
  }
  TForm1& Form() { return *program->MainWindow(); }
  bool LoggedIn() { return Form().StatusText(0).endsWith(kLoggedInSuffix); }

  MemorySettingsStore store;
  FakePlatformUi ui;
  std::unique_ptr<ClientProgram> program;
};

TEST(EntryRoadTest, AnEntryMadeOnOneClientReachesTheOtherAndTheSortedList) {
  TempFolder folder;
  WriteBytes(folder / "velta.lst",
             ToFileText("9,22,山田年休\r\n9,30,佐藤出張\r\n"));
  WriteBytes(folder / "user.dat", ToFileText("山田\r\n佐藤\r\n鈴木\r\n"));
  WriteBytes(folder / "addr.dat", "pc01\r\npc02\r\npc03\r\n");
  QtEventLoop loop;
  UpdateServerStandIn server(loop, folder.path());
  Client a(folder.path(), server.Port());
  Client b(folder.path(), server.Port());
  ASSERT_TRUE(a.program->Start());
  ASSERT_TRUE(b.program->Start());
  a.Form().Activated();
  b.Form().Activated();
  ASSERT_TRUE(StepUntil([&] { return a.LoggedIn() && b.LoggedIn(); }));

  // Client A double-clicks September 24 in its month view; in the dialog
  // the member picks a name, a quick-fill word and "反映".
  a.Form().MonthView().SetDate(2026, 9, 1);
  TForm2* dialog = a.program->EntryInput();
  ASSERT_NE(dialog, nullptr);
  WhenShown(dialog, [dialog] {
    auto* member = dialog->findChild<QComboBox*>("ComboBox1");
    member->setCurrentIndex(member->findText("佐藤"));
    QTest::mouseClick(dialog->findChild<QToolButton*>("ToolButton3"),
                      Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"),
                      Qt::LeftButton);
  });
  const std::optional<QPoint> cell =
      CellCentre(a.Form().MonthView(), DateToJulius(2026, 9, 24));
  ASSERT_TRUE(cell.has_value());
  QTest::mouseDClick(a.Form().MonthlyCalendar1(), Qt::LeftButton, {}, *cell);
  EXPECT_FALSE(dialog->isVisible());

  const std::string line = ToFileText("9,24,佐藤年休");
  auto shows = [&](const LineList& lines) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  ASSERT_TRUE(StepUntil([&] {
    return shows(b.Form().WeekStrip().SpecialDayList()) &&
           shows(b.Form().DayView().SpecialDayList()) &&
           shows(a.Form().WeekStrip().SpecialDayList());
  }));
  EXPECT_EQ(ReadBytes(folder / "velta.lst"),
            ToFileText("9,22,山田年休\r\n9,24,佐藤年休\r\n9,30,佐藤出張\r\n"));
  // On B, the day shows the entry in the week strip and the day view.
  b.Form().MonthView().SetDate(2026, 9, 24);
  for (const TCustomCalendarEx* view :
       {static_cast<const TCustomCalendarEx*>(&b.Form().WeekStrip()),
        static_cast<const TCustomCalendarEx*>(&b.Form().DayView())}) {
    EXPECT_EQ(view->JuliusDay(), DateToJulius(2026, 9, 24));
    EXPECT_THAT(view->GetDayText(2026, 9, 24),
                ::testing::HasSubstr(ToFileText("佐藤年休")));
  }
  EXPECT_TRUE(a.ui.Texts().empty());
  EXPECT_TRUE(b.ui.Texts().empty());
}

}  // namespace
}  // namespace velta
