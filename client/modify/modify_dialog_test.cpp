/*
 * Drives the TForm3 modify window through real clicks and key presses, then checks its rows, its
 * edit field, the callbacks it fires and the files it writes. The fixture writes a four-line CP932
 * list to a temporary folder and records the reload and send callbacks in the order they fire.
 * FakePlatformUi collects every message the window shows and answers yes/no questions from a
 * queue. FaultyFileSystem makes chosen reads or writes fail with a set error number, so one test
 * can walk through load, edit, delete, broadcast and failure paths in sequence.
 */
#include "client/modify/modify_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <string>
#include <vector>

#include "client/common/window_test_support.h"
#include "desktop/fake_platform_ui.h"
#include "schedule/cp932.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::FaultyFileSystem;
using testing::Named;
using testing::ReadBytes;
using testing::SaveScreenshot;
using testing::TempFolder;
using testing::WriteBytes;

class ModifyDialogTest : public ::testing::Test {
 protected:
  ModifyDialogTest() : form_(folder_.path(), ui_, nullptr, files_) {
    // Each callback appends a fixed tag, so a test can check both that a change was sent and the
    // order of reload and send; an empty calls_ means nothing was sent.
    form_.OnReloadWeekStrip = [this] { calls_.push_back("reload"); };
    form_.OnSendChange = [this](const ListChange&, const LineList&) {
      calls_.push_back("a");
    };
    // Two of the four lines are for 6/5, so LoadDay(6, 5) lists only those two, while the 6/15 and
    // 7/1 lines must come through any rewrite unchanged.
    WriteBytes(folder_ / "velta.lst",
               EncodeCp932("6,5,上田出張\r\n6,15,伊藤年休\r\n"
                           "6,5,田中午前半休\r\n7,1,小田出張\r\n"));
  }

  QListWidget* List() { return form_.findChild<QListWidget*>("ListBox1"); }
  QLineEdit* Edit() { return form_.findChild<QLineEdit*>("Edit1"); }
  void Click(const char* button) {
    QTest::mouseClick(form_.findChild<QPushButton*>(button), Qt::LeftButton);
  }
  // The click goes to the viewport at the centre of the row's rectangle, because the list's items
  // are drawn and hit-tested in viewport coordinates.
  void ClickRow(int row) {
    QListWidget* list = List();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
  }
  QStringList Rows() {
    QStringList rows;
    for (int i = 0; i < List()->count(); ++i) rows << List()->item(i)->text();
    return rows;
  }
  std::string ListFile() {
    return DecodeCp932(ReadBytes(folder_ / "velta.lst"));
  }

  // form_ is built from folder_, ui_ and files_ in the constructor's initializer, so those three
  // must stay declared before it.
  TempFolder folder_;
  FakePlatformUi ui_;
  FaultyFileSystem files_;
  TForm3 form_;
  std::vector<std::string> calls_;
};

TEST_F(ModifyDialogTest, ModifyByClicksAndFinish) {
  ASSERT_TRUE(form_.LoadDay(6, 5));
  form_.show();
  EXPECT_EQ(form_.windowTitle(), "修正画面");
  EXPECT_EQ(Rows(), (QStringList{"6,5,上田出張", "6,5,田中午前半休"}));

  // Row 1 is the second 6/5 line; 修正 copies the selected row into Edit1 for editing.
  ClickRow(1);
  Click("Button2");  // 修正
  EXPECT_EQ(Edit()->text(), "6,5,田中午前半休");
  Edit()->setText("6,5,田中有休");
  SaveScreenshot(&form_, "modify.png");
  // 修正反映 replaces the selected row in place, then clears both the edit field and the selection.
  Click("Button3");  // 修正反映
  EXPECT_EQ(Rows(), (QStringList{"6,5,上田出張", "6,5,田中有休"}));
  EXPECT_EQ(Edit()->text(), "");
  EXPECT_TRUE(List()->selectedItems().isEmpty());

  // A double-click takes the line like "修正"; Enter applies it.
  QListWidget* list = List();
  // Row 0 is clicked once and then double-clicked at the same point.
  const QPoint first = list->visualItemRect(list->item(0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
  EXPECT_EQ(Edit()->text(), "6,5,上田出張");
  Edit()->setText("6,5,上田年休");
  QTest::keyClick(Edit(), Qt::Key_Return);
  EXPECT_EQ(Rows(), (QStringList{"6,5,上田年休", "6,5,田中有休"}));
  // Return applies the edit without closing the window.
  EXPECT_TRUE(form_.isVisible());

  Click("Button4");  // 終了
  EXPECT_FALSE(form_.isVisible());
  // Finishing fires reload before send, each exactly once, however many edits were made.
  EXPECT_EQ(calls_, (std::vector<std::string>{"reload", "a"}));
  const std::string changed =
      "6,5,上田年休\r\n6,15,伊藤年休\r\n6,5,田中有休\r\n7,1,小田出張\r\n";
  // The edited 6/5 lines keep their original positions 0 and 2 among the four, and the 6/15 and
  // 7/1 lines pass through untouched.
  EXPECT_EQ(DecodeCp932(ReadBytes(folder_ / "velta.tmp")), changed);
  // velta.lst is the server's to write.
  EXPECT_NE(ListFile(), changed);
  // Finishing empties the list, so the next LoadDay starts from a clean view.
  EXPECT_EQ(List()->count(), 0);
  EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(ModifyDialogTest, EscapeSendsChangesThroughTheServerOnly) {
  // The list file is captured first, to prove that nothing in this test writes to it.
  const std::string list_before = ListFile();
  // Without changes Escape writes and sends nothing.
  ASSERT_TRUE(form_.LoadDay(6, 5));
  form_.show();
  QTest::keyClick(Edit(), Qt::Key_Escape);
  EXPECT_FALSE(form_.isVisible());
  EXPECT_TRUE(calls_.empty());
  // Closing without changes does not even create velta.tmp.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.tmp"));

  ASSERT_TRUE(form_.LoadDay(6, 5));
  form_.show();
  ClickRow(0);
  // 削除 asks first, naming the line; No keeps it.
  Click("Button1");
  // The first 削除 click finds no queued answer and shows exactly one question, which names the
  // selected line.
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].text, "「6,5,上田出張」を削除しますか？");
  EXPECT_EQ(Rows().size(), 2);
  // A Yes is queued so the second 削除 click deletes the row.
  ui_.yes_no_answers.push_back(true);
  Click("Button1");
  EXPECT_EQ(Rows(), QStringList{"6,5,田中午前半休"});
  ui_.shown.clear();
  // A broadcast while open: the deletion stays on top of the new list.
  form_.ReplaceFullList({EncodeCp932("6,5,上田出張"),
                         EncodeCp932("6,5,田中午前半休"), "8,1,New"});
  // The broadcast brings three lines; the deleted 上田 line is dropped from them again, so two
  // remain, and the new 8/1 line is kept.
  EXPECT_EQ(form_.Logic().FullList(),
            (LineList{EncodeCp932("6,5,田中午前半休"), "8,1,New"}));

  QTest::keyClick(Edit(), Qt::Key_Escape);
  EXPECT_FALSE(form_.isVisible());
  EXPECT_EQ(ListFile(), list_before);
  // velta.tmp holds the broadcast list with the deletion applied, not the list read at load time.
  EXPECT_EQ(DecodeCp932(ReadBytes(folder_ / "velta.tmp")),
            "6,5,田中午前半休\r\n8,1,New\r\n");
  EXPECT_EQ(calls_, (std::vector<std::string>{"reload", "a"}));
}

TEST_F(ModifyDialogTest, FailuresAreShownAndKeepTheChanges) {
  // Reads of velta.lst now fail with EACCES, so OpenForDay cannot load the day.
  files_.error_number = EACCES;
  files_.fail_read = Named("velta.lst");
  bool ran_modal = false;
  // If OpenForDay entered its modal loop, this timer would fire inside it with the window visible
  // and hide it so the loop returns; ran_modal staying false shows the failed load skipped the
  // modal run.
  QTimer::singleShot(0, &form_, [&] {
    ran_modal = form_.isVisible();
    form_.hide();
  });
  form_.OpenForDay(6, 5);
  // Lets the timer fire here if it did not fire inside a modal loop.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran_modal);
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].icon, MessageIcon::kError);
  EXPECT_TRUE(ui_.shown[0].text.contains("velta.lst"));

  // Reads work again, and the deletion below gives the window an unsaved change.
  files_.fail_read = nullptr;
  ASSERT_TRUE(form_.LoadDay(6, 5));
  form_.show();
  ClickRow(0);
  ui_.yes_no_answers.push_back(true);
  Click("Button1");
  ui_.shown.pop_back();  // the question
  // Every write now fails.
  files_.fail_write = [](const std::filesystem::path&) { return true; };
  Click("Button4");  // "velta.tmp" fails: the window stays
  EXPECT_TRUE(form_.isVisible());
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(Rows(), QStringList{"6,5,田中午前半休"});
  // The failed write adds one message after the load error at index 0; the delete question was
  // popped above.
  EXPECT_EQ(ui_.shown.size(), 2u);

  // The first answer (No) serves the close below; the second (Yes) serves the Escape after it.
  ui_.yes_no_answers = {false, true};
  form_.close();  // "velta.tmp" fails again: No goes back to the window
  EXPECT_TRUE(form_.isVisible());
  ASSERT_EQ(ui_.shown.size(), 3u);
  EXPECT_TRUE(ui_.shown[2].text.endsWith(
      "変更は保存されていません。保存せずに閉じますか？"));
  QTest::keyClick(Edit(), Qt::Key_Escape);  // Yes closes without saving
  EXPECT_FALSE(form_.isVisible());
  // The Yes answer closes the window without adding another message.
  EXPECT_EQ(ui_.shown.size(), 4u);

  // Text that Shift-JIS cannot hold is refused with its name.
  files_.fail_write = nullptr;
  ASSERT_TRUE(form_.LoadDay(6, 5));
  form_.show();
  // The emoji is outside CP932, so applying this line must fail.
  Edit()->setText("6,5,😀");
  Click("Button3");
  ASSERT_EQ(ui_.shown.size(), 5u);
  EXPECT_TRUE(ui_.shown[4].text.contains("U+1F600"));
  // Nothing is applied: both rows remain and the edit keeps the refused text for correction.
  EXPECT_EQ(List()->count(), 2);
  EXPECT_EQ(Edit()->text(), "6,5,😀");
}

}  // namespace
}  // namespace velta
