/*
 * Drives TForm2 as real widgets over FakeScheduleViews, with a real ScheduleReloader on a
 * temporary folder that holds velta.lst and user.dat in CP932. FakePlatformUi collects the
 * messages, and SendChange only counts its calls. Widgets are found by their object names. Each
 * test opens the dialog without its modal loop and checks the fields, the focus, the files written
 * and the messages shown.
 */
#include "client/entry/entry_input_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "client/common/field_text.h"
#include "client/common/main_window_fakes.h"
#include "client/common/window_test_support.h"
#include "desktop/fake_platform_ui.h"
#include "net/poll_event_loop.h"
#include "schedule/cp932.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::FakeScheduleViews;
using testing::ReadBytes;
using testing::SaveScreenshot;
using testing::TempFolder;
using testing::WriteBytes;
using enum ScheduleView;

class EntryInputDialogTest : public ::testing::Test {
 protected:
  EntryInputDialogTest() {
    // The file and the three views hold the same line, so the list starts out loaded and
    // consistent.
    WriteBytes(folder_ / "velta.lst", EncodeCp932("5,3,山田年休\r\n"));
    WriteBytes(folder_ / "user.dat", EncodeCp932("山田\r\n佐藤\r\n鈴木\r\n"));
    for (ScheduleView view : {kMonth, kWeek, kDay}) {
      views_.SetSpecialDayList(view, {EncodeCp932("5,3,山田年休")});
    }
  }

  void Create() {
    form_ = std::make_unique<TForm2>(views_, reloader_, settings_, loop_,
                                     folder_.path(), ui_);
    // Counts the changes that would be sent instead of sending them.
    form_->Logic().SendChange = [this](const ListChange&, const LineList&) {
      ++notices_;
    };
  }

  // Opens the dialog for a day as the main window does, without blocking.
  void Open(int month, int day) {
    // PrepareForDay plus show stands in for OpenForDay, whose exec would block the test.
    form_->PrepareForDay(month, day);
    form_->show();
    form_->activateWindow();
    // Waiting for activation lets the WindowActivate reread and the focus settle before any check.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  QComboBox* Member() { return form_->findChild<QComboBox*>("ComboBox1"); }
  QLineEdit* Entry() { return form_->findChild<QLineEdit*>("Edit1"); }
  QPushButton* ApplyButton() {
    return form_->findChild<QPushButton*>("Button1");
  }
  QCheckBox* Linked() { return form_->findChild<QCheckBox*>("CheckBox1"); }
  QToolButton* QuickFill(int number) {
    return form_->findChild<QToolButton*>(
        QStringLiteral("ToolButton%1").arg(number));
  }

  TempFolder folder_;
  PollEventLoop loop_;
  FakeScheduleViews views_;
  ScheduleReloader reloader_{views_, folder_.path()};
  TClientSettings settings_;
  FakePlatformUi ui_;
  std::unique_ptr<TForm2> form_;
  int notices_ = 0;
  std::vector<ListChange> changes_;
};

TEST_F(EntryInputDialogTest, QuickFillAndEnterAddTheEntryAndClose) {
  Create();
  Open(7, 9);
  EXPECT_EQ(form_->windowTitle(), "入力画面");
  EXPECT_EQ(form_->findChild<QLabel*>("DayLabel")->text(), "7月9日");
  ASSERT_EQ(Member()->count(), 3);
  EXPECT_EQ(Member()->itemText(1), "佐藤");
  // No own name is set, so the empty name field has the focus.
  ASSERT_TRUE(Member()->hasFocus());

  // QTest types ASCII only; an input method delivers the name whole.
  Member()->lineEdit()->insert("山田");
  QTest::keyClick(Member(), Qt::Key_Tab);
  ASSERT_TRUE(Entry()->hasFocus());
  Entry()->insert("会議");
  // Buttons 1 and 6 append their words; the focus stays in the text because the buttons take none.
  QTest::mouseClick(QuickFill(1), Qt::LeftButton);
  QTest::mouseClick(QuickFill(6), Qt::LeftButton);
  EXPECT_EQ(QuickFill(1)->toolTip(), "午前半休");
  EXPECT_EQ(Entry()->text(), "会議午前半休出張");
  EXPECT_TRUE(Entry()->hasFocus());
  SaveScreenshot(form_.get(), "entry-input.png");

  QTest::keyClick(Entry(), Qt::Key_Return);
  EXPECT_FALSE(form_->isVisible());
  // The new list is written to velta.tmp in CP932, with the new line built from day, name and
  // text.
  EXPECT_EQ(ReadBytes(folder_ / "velta.tmp"),
            EncodeCp932("5,3,山田年休\r\n7,9,山田会議午前半休出張\r\n"));
  EXPECT_EQ(notices_, 1);
  // After a successful Apply the name field is empty.
  EXPECT_EQ(Member()->currentText(), "");
  // Nothing was shown, so the apply succeeded without a message.
  EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(EntryInputDialogTest, OwnNameIsShownAndTypingReplacesIt) {
  // With an own name set, the field shows it and the focus starts in the text.
  settings_.usename = "鈴木";
  Create();
  Open(7, 9);
  EXPECT_EQ(Member()->currentText(), "鈴木");
  EXPECT_TRUE(Entry()->hasFocus());
  // A click into the name selects it, so a typed name takes its place.
  QTest::mouseClick(Member()->lineEdit(), Qt::LeftButton);
  // The selection is set by a deferred call, so the test waits for it.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return Member()->lineEdit()->hasSelectedText(); }));
  QTest::keyClicks(Member()->lineEdit(), "Sato");
  EXPECT_EQ(Member()->currentText(), "Sato");
}

TEST_F(EntryInputDialogTest, TabOrderRunsThroughTheFieldsAndButtons) {
  Create();
  Open(1, 2);
  ASSERT_TRUE(Member()->hasFocus());
  QWidget* expected[] = {Entry(), ApplyButton(), Linked()};
  for (QWidget* next : expected) {
    // Tab is sent to whichever widget currently has the focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next)
        << next->objectName().toStdString();
  }
}

TEST_F(EntryInputDialogTest, EscapeClosesWithoutAddingAndTheNameStays) {
  Create();
  Open(7, 9);
  Member()->setEditText("佐藤");
  Entry()->setText("出張");
  Linked()->setChecked(true);
  // Escape closes the dialog without applying: no file is written and no change is sent.
  QTest::keyClick(Entry(), Qt::Key_Escape);
  EXPECT_FALSE(form_->isVisible());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.tmp"));
  EXPECT_EQ(notices_, 0);

  // The next opening clears the text and keeps the name and the tick.
  Open(7, 10);
  EXPECT_EQ(Entry()->text(), "");
  EXPECT_EQ(Member()->currentText(), "佐藤");
  EXPECT_TRUE(Linked()->isChecked());
  EXPECT_TRUE(Entry()->hasFocus());
}

TEST_F(EntryInputDialogTest, ACommaIsRefusedAndTheTextStays) {
  Create();
  Open(7, 9);
  Member()->setEditText("山田");
  // The comma in the text must be refused.
  Entry()->setText("会議,資料");
  QTest::mouseClick(ApplyButton(), Qt::LeftButton);
  EXPECT_TRUE(form_->isVisible());
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].icon, MessageIcon::kInformation);
  // The refusal is shown as information; the dialog stays open with both fields unchanged.
  EXPECT_EQ(ui_.shown[0].text, QString::fromUtf8(kCommaRefusedMessage));
  EXPECT_EQ(Entry()->text(), "会議,資料");
  EXPECT_EQ(Member()->currentText(), "山田");
  EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.tmp"));
}

TEST_F(EntryInputDialogTest, ActivationReadsTheNamesAgainAndKeepsTheTypedOne) {
  // Without user.dat, building the dialog reports an error that names the file.
  std::filesystem::remove(folder_ / "user.dat");
  Create();
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].icon, MessageIcon::kError);
  EXPECT_TRUE(ui_.shown[0].text.contains("user.dat"));
  Open(7, 9);
  // Opening activates the dialog and reads the names again, but the same failure is not shown
  // twice.
  EXPECT_EQ(ui_.shown.size(), 1u);  // the same failure is not shown again
  EXPECT_EQ(Member()->count(), 0);

  Member()->setEditText("田中");
  WriteBytes(folder_ / "user.dat", EncodeCp932("上田\r\n"));
  QEvent activate(QEvent::WindowActivate);
  // A WindowActivate event rereads the names; the new item appears and the typed name stays.
  QApplication::sendEvent(form_.get(), &activate);
  ASSERT_EQ(Member()->count(), 1);
  EXPECT_EQ(Member()->itemText(0), "上田");
  EXPECT_EQ(Member()->currentText(), "田中");
}

}  // namespace
}  // namespace velta
