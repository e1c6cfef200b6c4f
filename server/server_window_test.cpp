/*
 * Tests the server window against a real listener on a loopback port, with the tray shell and the
 * message boxes replaced by fakes that record what they are given. Each test gets a fresh
 * temporary folder holding a one-line list and a TForm1 started on an unused port. Connected peers
 * are counted by stepping the Qt loop until the client rows appear. Tests drive the window with
 * QTest clicks and keys and read it through its widget accessors, so the checks follow what a user
 * would see.
 */
#include "server/server_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "desktop/fake_platform_ui.h"
#include "desktop/qt_event_loop.h"
#include "net/testing/net_test_support.h"

namespace velta {
namespace {

using ::velta::testing::ConnectLoopback;
using ::velta::testing::StepUntil;

// Keeps the last record added or modified, so a test can read the tray tip; every call reports
// success.
class FakeShell : public TrayShell {
 public:
  bool Add(const TrayRecord& r) override { return Keep(r); }
  bool Modify(const TrayRecord& r) override { return Keep(r); }
  bool Delete(int) override { return true; }
  TrayRecord last;

 private:
  bool Keep(const TrayRecord& r) {
    last = r;
    return true;
  }
};

// Saves a picture of `window` when VELTA_SCREENSHOT_DIR is set.
void SaveScreenshot(QWidget* window, const char* file) {
  const QString dir = qEnvironmentVariable("VELTA_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  window->grab().save(QDir(dir).filePath(file));
}

// A window counts as put away when hidden or minimised, because it stays minimised where there is
// no tray.
bool PutAway(QWidget* w) { return !w->isVisible() || w->isMinimized(); }

class ServerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/velta_window_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    folder_ = dir;
    std::ofstream(folder_ / "velta.lst", std::ios::binary) << "1,1,元日\r\n";
    // The window takes ownership of the shell; `shell_` is only read for its last record and is
    // valid while `form_` lives.
    shell_ = new FakeShell;
    port_ = std::to_string(::velta::testing::UnusedPort());
    form_ = std::make_unique<TForm1>(loop_, ui_, port_, "総務",
                                     std::unique_ptr<TrayShell>(shell_));
    form_->OnEnded = [this](int status) { ended_.push_back(status); };
    // The listener is already running from the constructor; only the folder it serves is set here.
    form_->Server().SetFolder(folder_);
  }
  void TearDown() override {
    // The window and its server go first, before the peer sockets are closed and the folder is
    // removed.
    form_.reset();
    for (int fd : peers_) ::close(fd);
    std::filesystem::remove_all(folder_);
  }
  int Port() {
    TTCPServer& l = form_->Server().Listener();
    // The port is read back from the bound socket.
    return std::stoi(l.LocalPort(l.SocketHandle()));
  }
  void ConnectPeers(int count) {
    // The target adds to the rows already present, so it still holds after Stop has kept the
    // earlier rows.
    const int target = form_->ClientList()->count() + count;
    for (int i = 0; i < count; ++i) peers_.push_back(ConnectLoopback(Port()));
    ASSERT_TRUE(StepUntil(
        loop_, [&] { return form_->ClientList()->count() == target; }));
  }

  std::filesystem::path folder_;
  std::string port_;
  QtEventLoop loop_;
  FakePlatformUi ui_;
  FakeShell* shell_ = nullptr;
  std::unique_ptr<TForm1> form_;
  std::vector<int> peers_;
  std::vector<int> ended_;
};

TEST_F(ServerWindowTest, ListensAtOnceWithCaptionPortAndStatus) {
  EXPECT_EQ(form_->windowTitle(), "総務予定表サーバ veltsrv");
  EXPECT_EQ(form_->PortBox()->text().toStdString(), port_);
  EXPECT_TRUE(form_->StatusLabel()->text().endsWith(
      QString::fromStdString("  port: " + port_ + " 番で待機中です")));
  EXPECT_FALSE(form_->StartButton()->isEnabled());
  EXPECT_FALSE(form_->PortBox()->isEnabled());
  EXPECT_TRUE(form_->StopButton()->isEnabled());
  EXPECT_FALSE(form_->Ended());
  EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(ServerWindowTest, RowsStatusAndTrayHintFollowTheClients) {
  ConnectPeers(3);
  EXPECT_EQ(form_->ClientList()->item(2)->text(), "127.0.0.1");
  const QString status = "現在 3 台接続されています";
  EXPECT_EQ(form_->StatusLabel()->text(), status);
  // The tray tip is the caption, a space and the same status text.
  EXPECT_EQ(shell_->last.tip, "総務予定表サーバ veltsrv " + status);
  form_->NoticeEdit()->setText("会議室変更");
  form_->show();
  SaveScreenshot(form_.get(), "server.png");

  ::close(peers_.back());
  peers_.pop_back();
  ASSERT_TRUE(
      StepUntil(loop_, [&] { return form_->ClientList()->count() == 2; }));
  EXPECT_EQ(form_->StatusLabel()->text(), "現在 2 台接続されています");
}

TEST_F(ServerWindowTest, StopKeepsRowsAndStartListensAgain) {
  ConnectPeers(2);
  QTest::mouseClick(form_->StopButton(), Qt::LeftButton);
  EXPECT_EQ(form_->StatusLabel()->text(), "");
  EXPECT_EQ(form_->ClientList()->count(), 2);
  EXPECT_TRUE(form_->StartButton()->isEnabled());
  EXPECT_TRUE(form_->PortBox()->isEnabled());
  EXPECT_FALSE(form_->StopButton()->isEnabled());

  form_->PortBox()->setText("1234");  // replaced by the program's argument
  QTest::mouseClick(form_->StartButton(), Qt::LeftButton);
  EXPECT_EQ(form_->PortBox()->text().toStdString(), port_);
  EXPECT_TRUE(form_->Server().Listening());
  ConnectPeers(1);
  EXPECT_EQ(form_->ClientList()->count(), 3);
}

TEST_F(ServerWindowTest, TimerHidesOnceEscapeHidesDoubleClickShows) {
  form_->show();
  // The tick is called directly instead of waiting the 2000 ms.
  form_->HideTimerElapsed();
  EXPECT_TRUE(PutAway(form_.get()));

  // A double click on the tray icon brings the window back.
  form_->Tray().HandleNotification({kTrayLButtonDblClk, {}, 0});
  EXPECT_TRUE(form_->isVisible() && !form_->isMinimized());
  form_->HideTimerElapsed();  // later ticks do nothing
  EXPECT_FALSE(PutAway(form_.get()));

  form_->activateWindow();
  QTest::keyClick(form_->NoticeEdit(), Qt::Key_Escape);
  EXPECT_TRUE(PutAway(form_.get()));
}

TEST_F(ServerWindowTest, RefusedNoticeTextIsShownAndEmptySendsNothing) {
  // With an empty notice and no client, neither button shows a box.
  QTest::mouseClick(form_->SendAllButton(), Qt::LeftButton);
  QTest::mouseClick(form_->SendSelectedButton(), Qt::LeftButton);
  EXPECT_TRUE(ui_.shown.empty());
  ConnectPeers(1);
  // The emoji makes the server refuse the notice; the box names it and the field keeps the text.
  form_->NoticeEdit()->setText("休み😀");
  QTest::mouseClick(form_->SendAllButton(), Qt::LeftButton);
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_TRUE(ui_.shown[0].text.contains("😀"))
      << ui_.shown[0].text.toStdString();
  EXPECT_EQ(form_->NoticeEdit()->text(), "休み😀");  // kept for correction
}

TEST_F(ServerWindowTest, ClosingEndsTheProgramWithZero) {
  form_->show();
  form_->close();
  EXPECT_EQ(ended_, std::vector<int>{0});
}

TEST_F(ServerWindowTest, PortInUseShowsServerErrorAndEnds) {
  FakePlatformUi ui;
  // The second window asks for the port the first already holds, so it fails inside its
  // constructor: Ended is already true and the status is 1.
  TForm1 second(loop_, ui, std::to_string(Port()), "",
                std::make_unique<FakeShell>());
  EXPECT_TRUE(second.Ended());
  EXPECT_EQ(second.ExitStatus(), 1);
  EXPECT_EQ(ui.Texts(), std::vector<QString>{"サーバーエラーです"});
}

}  // namespace
}  // namespace velta
