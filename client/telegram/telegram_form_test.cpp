/*
 * Drives the telegram window end to end on a real Qt event loop. The fixture writes user.dat and
 * addr.dat into a temporary folder and opens a second TelegramListener as the recipient, with the
 * form's send port pointed at it. It also fixes the clock and host name so the sent text is
 * predictable. The tests check the pick lists and tab order, the pairing of name and address
 * boxes, sending by Enter, the reported errors, closing, the receipt of telegrams, and failures of
 * the port and of user.dat. Shown messages go to FakePlatformUi, whose shown list the tests count.
 */
#include "client/telegram/telegram_form.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "client/common/window_test_support.h"
#include "desktop/fake_platform_ui.h"
#include "desktop/qt_event_loop.h"
#include "net/testing/net_test_support.h"
#include "schedule/cp932.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::ConnectLoopback;
using testing::FaultyFileSystem;
using testing::Named;
using testing::SaveScreenshot;
using testing::StepUntil;
using testing::TempFolder;
using testing::WriteAll;
using testing::WriteBytes;

class TelegramFormTest : public ::testing::Test {
 protected:
  // Port "0" lets the system choose a free port; SetUp reads it back once the peer is open.
  TelegramFormTest() : peer_(loop_, "0") {
    // 山田, 伊藤, abe
    WriteBytes(folder_ / "user.dat",
               "\x8E\x52\x93\x63\r\n\x88\xC9\x93\xA1\r\nabe\r\n");
    // The second entry pairs 伊藤 with loopback, so picking index 1 in ComboBox3 sends the telegram
    // to peer_.
    WriteBytes(folder_ / "addr.dat", "pc-yamada\r\n127.0.0.1\r\npc-abe\r\n");
    settings_.usename = "山田";
    settings_.useaddr = "pc-yamada";
    // Records the raw CP932 bytes the peer receives; the sender's address is ignored.
    peer_.OnTelegram = [this](const std::string& t, const std::string&) {
      at_peer_.push_back(t);
    };
  }
  void SetUp() override {
    ASSERT_TRUE(peer_.Open());
    // The form also listens on a system-chosen port, so it never collides with a fixed port in
    // use, and Deliver reads that port back.
    options_.listen_port = "0";
    options_.send_port = peer_.LocalPort();
    // With these values the sent text starts with "9:05:07", and a missing own name becomes
    // "pc01".
    options_.clock = [] { return TimeOfDay{9, 5, 7}; };
    options_.host_name = [] { return std::string("pc01"); };
  }

  // The form listens from this point on, even without being shown.
  void Create() {
    form_ = std::make_unique<TForm8>(
        settings_, folder_.path(), loop_, ui_,
        [this](const QString& text) { statuses_.push_back(text); }, nullptr,
        options_, file_system_);
  }
  void Open() {
    if (!form_) Create();
    form_->show();
    form_->activateWindow();
    // Waiting for activation makes the focus checks reliable.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }
  QComboBox* Box(const char* name) {
    return form_->findChild<QComboBox*>(name);
  }
  QLineEdit* Message() { return form_->findChild<QLineEdit*>("Edit2"); }
  QPushButton* Button(const char* name) {
    return form_->findChild<QPushButton*>(name);
  }
  // The object name of the control that has the focus (a combo box rather
  // than its line edit).
  static QString FocusName() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return {};
    if (auto* box = qobject_cast<QComboBox*>(focus->parentWidget())) {
      return box->objectName();
    }
    return focus->objectName();
  }
  // Writes a raw telegram to the window's listener.
  void Deliver(const std::string& cp932) {
    // Connects over loopback, so the form sees the telegram as coming from the loopback address,
    // which the origin lines in the receive test expect.
    const int fd = ConnectLoopback(std::stoi(form_->Listener().LocalPort()));
    WriteAll(fd, cp932);
    ::close(fd);
  }

  // Declared first so it is destroyed last, after form_ and peer_, which use it. form_ is declared
  // last and destroyed first, while the folder, file system, UI and settings it refers to still
  // exist.
  QtEventLoop loop_;
  TempFolder folder_;
  FaultyFileSystem file_system_;
  FakePlatformUi ui_;
  TClientSettings settings_;
  TelegramListener peer_;
  std::vector<std::string> at_peer_;
  std::vector<QString> statuses_;
  TForm8::Options options_;
  std::unique_ptr<TForm8> form_;
};

TEST_F(TelegramFormTest, OpensWithPickListsOwnNameAndTabOrder) {
  Open();
  EXPECT_EQ(form_->windowTitle(), "電報フォーム");
  // Both name boxes hold the three names, with 伊藤 second.
  for (const char* name : {"ComboBox1", "ComboBox3"}) {
    ASSERT_EQ(Box(name)->count(), 3) << name;
    EXPECT_EQ(Box(name)->itemText(1), "伊藤") << name;
  }
  for (const char* name : {"ComboBox2", "ComboBox4"}) {
    EXPECT_EQ(Box(name)->itemText(1), "127.0.0.1") << name;
  }
  // The own boxes come from settings, and the peer boxes start empty.
  EXPECT_EQ(Box("ComboBox1")->currentText(), "山田");
  EXPECT_EQ(Box("ComboBox2")->currentText(), "pc-yamada");
  EXPECT_EQ(Box("ComboBox3")->currentText(), "");
  EXPECT_EQ(FocusName(), "Edit2");

  // Seven Tab presses walk the whole cycle back to Button1, and the history combo is never
  // reached.
  Button("Button1")->setFocus();
  const std::vector<QString> kCycle = {"Edit2",     "ComboBox1", "Button2",
                                       "ComboBox2", "ComboBox3", "ComboBox4",
                                       "Button1"};
  for (const QString& expected : kCycle) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(FocusName(), expected);
  }
  // Nothing was shown, so both files loaded without error.
  EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(TelegramFormTest, NameAndAddressBoxesMoveTogether) {
  Open();
  // setCurrentIndex sets the edit text to the item's text, which the form takes as a pick from the
  // list.
  Box("ComboBox3")->setCurrentIndex(1);  // as a pick from the list
  EXPECT_EQ(Box("ComboBox4")->currentText(), "127.0.0.1");

  struct Case {
    const char* typed_in;
    const char* text;
    const char* partner;
    const char* expected;
  };
  // Each row empties a box and types a value. An address missing from addr.dat clears the name, a
  // known address selects its name, and the own pair follows the same rules.
  const Case kCases[] = {
      {"ComboBox4", "10.0.0.9", "ComboBox3", ""},
      {"ComboBox4", "pc-abe", "ComboBox3", "abe"},
      {"ComboBox3", "山田", "ComboBox4", "pc-yamada"},
      {"ComboBox1", "上田", "ComboBox2", ""},
      {"ComboBox2", "pc-abe", "ComboBox1", "abe"},
  };
  for (const Case& c : kCases) {
    QComboBox* box = Box(c.typed_in);
    box->setFocus();
    // Selecting all and deleting first empties the box. One key event then carries the whole text,
    // so the pairing sees the final value at once.
    box->lineEdit()->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    // Typed as an input method commits it: one key event with the text.
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown,
                        QString::fromUtf8(c.text), Qt::NoModifier);
    EXPECT_EQ(box->currentText(), QString::fromUtf8(c.text)) << c.typed_in;
    EXPECT_EQ(Box(c.partner)->currentText(), QString::fromUtf8(c.expected))
        << c.typed_in << " " << c.text;
  }
}

TEST_F(TelegramFormTest, EnterSendsFromEveryControl) {
  Open();
  Box("ComboBox3")->setCurrentIndex(1);  // 伊藤 at 127.0.0.1
  // The list includes both buttons, which are not default buttons, so Enter sends instead of
  // pressing the focused one.
  const char* kFocus[] = {"Edit2", "ComboBox4", "ComboBox1", "Button2",
                          "Button1"};
  for (const char* name : kFocus) {
    at_peer_.clear();
    Message()->setText("会議室へ");
    form_->findChild<QWidget*>(name)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The send goes over a real socket, so the loop is stepped until the peer has the telegram.
    ASSERT_TRUE(StepUntil([&] { return !at_peer_.empty(); })) << name;
    EXPECT_EQ(at_peer_[0],
              EncodeCp932("9:05:07 山田 さんから 会議室へ とのことです"))
        << name;
    // A successful send clears the message and keeps the window open.
    EXPECT_EQ(Message()->text(), "") << name;
    EXPECT_TRUE(form_->isVisible()) << name;
  }
  // Without an own name the machine name stands in.
  Box("ComboBox1")->setEditText("");
  Message()->setText("会議室へ");
  at_peer_.clear();
  QTest::mouseClick(Button("Button1"), Qt::LeftButton);
  ASSERT_TRUE(StepUntil([&] { return !at_peer_.empty(); }));
  EXPECT_EQ(at_peer_[0],
            EncodeCp932("9:05:07 pc01 さんから 会議室へとのことです"));
  EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(TelegramFormTest, BlankMessageAndUnreachablePeerAreReported) {
  Open();
  Box("ComboBox3")->setCurrentIndex(1);
  // With the message empty, the error shows at once and nothing is sent.
  QTest::keyClick(Message(), Qt::Key_Return);
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].text, "送信内容が空白です");
  EXPECT_EQ(ui_.shown[0].icon, MessageIcon::kError);

  // Closing the peer makes the next connection fail.
  peer_.Close();
  Message()->setText("会議室へ");
  QTest::keyClick(Message(), Qt::Key_Return);
  // Nothing waits for the recipient: the failure is told when it comes.
  ASSERT_TRUE(StepUntil([&] { return ui_.shown.size() >= 2; }));
  // A second box for the same send would come on the next passes.
  bool passes_done = false;
  // Runs the loop about 100 ms longer, so a duplicate failure report would show up here if there
  // were one.
  QTimer::singleShot(100, [&] { passes_done = true; });
  ASSERT_TRUE(StepUntil([&] { return passes_done; }));
  ASSERT_EQ(ui_.shown.size(), 2u);  // one message for one failed send
  EXPECT_EQ(ui_.shown[1].text, "相手先が見つかりませんでした");
  EXPECT_EQ(ui_.shown[1].icon, MessageIcon::kError);
  // OnFailed put the text back because the message box was empty.
  EXPECT_EQ(Message()->text(), "会議室へ");  // back for another try

  // A character outside the telegram encoding is refused at once, with an error naming its code
  // point.
  Message()->setText("\U0001F600");
  QTest::keyClick(Message(), Qt::Key_Return);
  ASSERT_EQ(ui_.shown.size(), 3u);
  EXPECT_TRUE(ui_.shown[2].text.contains("U+1F600"))
      << ui_.shown[2].text.toStdString();
}

TEST_F(TelegramFormTest, EscapeClosesAndTheListenerGoesOn) {
  Open();
  Message()->setText("下書き");
  // Escape in a combo box reaches QDialog, which rejects, and reject() clears the message.
  QTest::keyClick(Box("ComboBox3"), Qt::Key_Escape);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(Message()->text(), "");

  // The listener still delivers while the window is hidden. The box starts with the telegram text,
  // and an origin line may follow.
  Deliver(EncodeCp932("17:00:00 サーバーから 停電 とのことです"));
  ASSERT_TRUE(StepUntil([&] { return ui_.shown.size() == 1; }));
  EXPECT_TRUE(
      ui_.shown[0].text.startsWith("17:00:00 サーバーから 停電 とのことです"));
}

TEST_F(TelegramFormTest, ReceivedTelegramReachesHistoryStatusAndBox) {
  // Only created, never shown, before the telegram arrives.
  Create();  // telegrams arrive whether or not the window is open
  const std::string text = "9:05:07 伊藤 さんから 会議室へ とのことです";
  Deliver(EncodeCp932(text));
  ASSERT_TRUE(StepUntil([&] { return ui_.shown.size() == 1; }));
  EXPECT_EQ(ui_.shown[0].icon, MessageIcon::kInformation);
  // The box says where it came from; 伊藤 is at 127.0.0.1 in addr.dat.
  EXPECT_EQ(ui_.shown[0].text,
            QString::fromStdString(text + "\n\n送信元: 127.0.0.1"));
  ASSERT_FALSE(statuses_.empty());
  // The status gets the telegram text without the origin line.
  EXPECT_EQ(statuses_.back(), QString::fromStdString(text));
  EXPECT_EQ(Box("ComboBox5")->currentText(), QString::fromStdString(text));

  // Opening the window clears the shown text; the history stays.
  Open();
  EXPECT_EQ(Box("ComboBox5")->currentText(), "");
  EXPECT_EQ(Box("ComboBox5")->count(), 1);
  Box("ComboBox3")->setCurrentIndex(1);
  Message()->setText("了解です");
  Deliver(EncodeCp932("9:06:30 abe さんから 3時から来客ですとのことです"));
  ASSERT_TRUE(StepUntil([&] { return ui_.shown.size() == 2; }));
  // While the form is visible, the box is parented to the form.
  EXPECT_EQ(ui_.shown[1].parent, form_.get());  // over the open window
  EXPECT_EQ(Box("ComboBox5")->count(), 2);
  EXPECT_EQ(Box("ComboBox5")->currentText(),
            "9:06:30 abe さんから 3時から来客ですとのことです");
  SaveScreenshot(form_.get(), "telegram.png");

  // A name that addr.dat does not hold, and a notice that claims to be the
  // server's from another address: the box says so.
  settings_.svrname = "192.0.2.1";
  Deliver(EncodeCp932("9:07:00 社長 さんから 至急 とのことです"));
  Deliver(EncodeCp932("9:07:01 サーバーから 保存できません とのことです"));
  ASSERT_TRUE(StepUntil([&] { return ui_.shown.size() == 4; }));
  // A sender name missing from user.dat gets a warning after the address.
  EXPECT_TRUE(ui_.shown[2].text.endsWith(
      "送信元: 127.0.0.1（社長 は addr.dat にない名前です。送信元に注意して"
      "ください）"))
      << ui_.shown[2].text.toStdString();
  // A server notice that does not come from svrname gets a warning too.
  EXPECT_TRUE(ui_.shown[3].text.endsWith(
      "送信元: 127.0.0.1（サーバー 192.0.2.1 からではありません。送信元に注意"
      "してください）"))
      << ui_.shown[3].text.toStdString();
}

TEST_F(TelegramFormTest, TakenPortIsToldInTheStatusLine) {
  // peer_ already holds this port, so the form's listener cannot open it.
  options_.listen_port = peer_.LocalPort();
  Create();
  // Exactly one status note is given, and ListenerError() keeps the same text.
  EXPECT_FALSE(form_->Listener().Listening());
  ASSERT_EQ(statuses_.size(), 1u);
  EXPECT_TRUE(statuses_[0].startsWith("電報を受信できません"))
      << statuses_[0].toStdString();
  EXPECT_EQ(form_->ListenerError(), statuses_[0]);
}

TEST_F(TelegramFormTest, UnreadableUserFileIsShownAndTheRestFilled) {
  // Reading user.dat fails with a permission error.
  file_system_.fail_read = Named("user.dat");
  file_system_.error_number = EACCES;
  Open();
  // One error box names the file.
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_TRUE(ui_.shown[0].text.contains("user.dat"))
      << ui_.shown[0].text.toStdString();
  // The name boxes stay empty while the address boxes are filled, and the own name still comes
  // from settings.
  EXPECT_EQ(Box("ComboBox3")->count(), 0);
  EXPECT_EQ(Box("ComboBox4")->count(), 3);
  EXPECT_EQ(Box("ComboBox1")->currentText(), "山田");
}

}  // namespace
}  // namespace velta
