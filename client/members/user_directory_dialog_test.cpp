/*
 * Drives the member directory window through real widgets found by object name, with a fake
 * PlatformUi that records messages and answers yes/no from a queue, and a file system that can be
 * made to fail. Each test starts from a temporary folder holding three name/address pairs. It
 * covers keyboard entry, insertion and deletion, refused text, load and save failures, and edits
 * merged into files changed by another member.
 */
#include "client/members/user_directory_dialog.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cerrno>

#include "client/common/window_test_support.h"
#include "desktop/fake_platform_ui.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::FaultyFileSystem;
using testing::Named;
using testing::ReadBytes;
using testing::SaveScreenshot;
using testing::TempFolder;
using testing::WriteBytes;

// The fixture writes both files with CRLF line ends before each test, so every test starts from
// the same three pairs.
class UserDirectoryDialogTest : public ::testing::Test {
 protected:
  UserDirectoryDialogTest() {
    WriteBytes(folder_ / "user.dat", "abe\r\nito\r\noda\r\n");
    WriteBytes(folder_ / "addr.dat", "pc-abe\r\n192.168.1.12\r\npc-oda\r\n");
  }

  QLineEdit* Edit(const char* name) {
    return form_->findChild<QLineEdit*>(name);
  }
  QListWidget* List(const char* name) {
    return form_->findChild<QListWidget*>(name);
  }
  void Click(const char* button) {
    QTest::mouseClick(form_->findChild<QPushButton*>(button), Qt::LeftButton);
  }
  // Waits for the window to become active, so checks on keyboard focus and key clicks reach the
  // edit lines.
  void Open() {
    form_ =
        std::make_unique<TForm4>(folder_.path(), ui_, nullptr, file_system_);
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  TempFolder folder_;
  FaultyFileSystem file_system_;
  FakePlatformUi ui_;
  std::unique_ptr<TForm4> form_;
};

TEST_F(UserDirectoryDialogTest, EnterAddsAndEscapeWritesBothFiles) {
  Open();
  EXPECT_EQ(form_->windowTitle(), "ユーザー追加");
  EXPECT_EQ(List("ListBox1")->count(), 3);
  EXPECT_EQ(List("ListBox2")->item(1)->text(), "192.168.1.12");
  EXPECT_TRUE(Edit("Edit1")->hasFocus());
  Edit("Edit1")->setText("上田");
  // Tab moves from the name line to the address line, following the order set in the constructor.
  QTest::keyClick(Edit("Edit1"), Qt::Key_Tab);
  ASSERT_TRUE(Edit("Edit2")->hasFocus());
  QTest::keyClicks(Edit("Edit2"), "pc-ueda");
  // Enter in the address line adds the pair at the end and empties both lines.
  QTest::keyClick(Edit("Edit2"), Qt::Key_Return);
  EXPECT_EQ(List("ListBox1")->item(3)->text(), "上田");
  EXPECT_EQ(Edit("Edit1")->text(), "");
  EXPECT_EQ(Edit("Edit2")->text(), "");
  EXPECT_TRUE(form_->isVisible());
  SaveScreenshot(form_.get(), "user-directory.png");

  // Escape goes through reject to Finish, so the window closes and saves.
  QTest::keyClick(Edit("Edit1"), Qt::Key_Escape);
  EXPECT_FALSE(form_->isVisible());
  // The typed name is written as CP932 bytes, not the UTF-8 that was typed.
  EXPECT_EQ(ReadBytes(folder_ / "user.dat"),
            "abe\r\nito\r\noda\r\n\x8f\xe3\x93\x63\r\n");
  EXPECT_EQ(ReadBytes(folder_ / "addr.dat"),
            "pc-abe\r\n192.168.1.12\r\npc-oda\r\npc-ueda\r\n");
  // A save that succeeds shows no message.
  EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(UserDirectoryDialogTest, InsertAtSelectionAndDeleteByNameOnly) {
  Open();
  // With row 2 selected, "挿入" puts the pair at row 2 and moves the selection down to row 3.
  List("ListBox1")->setCurrentRow(2);
  Edit("Edit1")->setText("ueda");
  Click("Button2");
  EXPECT_EQ(List("ListBox1")->item(2)->text(), "ueda");
  // Insert accepts an empty address, which shows as an empty row.
  EXPECT_EQ(List("ListBox2")->item(2)->text(), "");
  EXPECT_EQ(List("ListBox1")->item(3)->text(), "oda");
  EXPECT_EQ(List("ListBox1")->currentRow(), 3);

  // A selected address alone deletes nothing.
  List("ListBox1")->clearSelection();
  // A row is selected in the address list only, so "削除" finds no selected name and asks nothing.
  List("ListBox2")->setCurrentRow(0);
  Click("Button3");
  EXPECT_EQ(List("ListBox1")->count(), 4);
  List("ListBox1")->setCurrentRow(0);
  Click("Button3");  // asks, naming the member; No keeps the pair
  ASSERT_FALSE(ui_.shown.empty());
  EXPECT_EQ(ui_.shown.back().text, "メンバー「abe」を削除しますか？");
  EXPECT_EQ(List("ListBox1")->count(), 4);
  // The queued yes answers the next question, so this click deletes the first pair.
  ui_.yes_no_answers.push_back(true);
  Click("Button3");
  EXPECT_EQ(List("ListBox1")->item(0)->text(), "ito");
  EXPECT_EQ(List("ListBox2")->item(0)->text(), "192.168.1.12");

  Click("Button4");
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(ReadBytes(folder_ / "user.dat"), "ito\r\nueda\r\noda\r\n");
  // The inserted pair's empty address is written as an empty line.
  EXPECT_EQ(ReadBytes(folder_ / "addr.dat"), "192.168.1.12\r\n\r\npc-oda\r\n");
}

TEST_F(UserDirectoryDialogTest, RefusedTextStaysInTheField) {
  Open();
  // A comma in the name is refused with an information message, and the text stays in the line.
  Edit("Edit1")->setText("山田,営業");
  Edit("Edit2")->setText("pc01");
  Click("Button1");
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].icon, MessageIcon::kInformation);
  EXPECT_EQ(ui_.shown[0].text, "名前や予定に「,」は使えません。");
  EXPECT_EQ(Edit("Edit1")->text(), "山田,営業");

  // A character outside CP932 throws EncodingError; it is shown as an error naming the character,
  // and nothing is added.
  Edit("Edit1")->setText("山田😀");
  QTest::keyClick(Edit("Edit1"), Qt::Key_Return);
  ASSERT_EQ(ui_.shown.size(), 2u);
  EXPECT_EQ(ui_.shown[1].icon, MessageIcon::kError);
  EXPECT_TRUE(ui_.shown[1].text.contains("😀"));
  EXPECT_EQ(Edit("Edit1")->text(), "山田😀");
  EXPECT_EQ(List("ListBox1")->count(), 3);
}

TEST_F(UserDirectoryDialogTest, LoadAndSaveFailuresAreShown) {
  // With the address file missing, opening shows one error but still lists the three names.
  std::filesystem::remove(folder_ / "addr.dat");
  Open();
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].icon, MessageIcon::kError);
  EXPECT_TRUE(ui_.shown[0].text.contains("addr.dat"));
  EXPECT_EQ(List("ListBox1")->count(), 3);

  Edit("Edit1")->setText("ueda");
  Edit("Edit2")->setText("pc-ueda");
  Click("Button1");
  file_system_.fail_write = Named("user.dat");
  file_system_.error_number = EACCES;
  // The first No keeps the window open after the failed save; the window stays with its edits.
  ui_.yes_no_answers = {false, true};
  form_->close();  // the close box; No: back to the window
  ASSERT_EQ(ui_.shown.size(), 2u);
  EXPECT_TRUE(ui_.shown[1].text.contains("user.dat"));
  EXPECT_TRUE(ui_.shown[1].text.endsWith(kMembersNotSavedQuestion));
  EXPECT_TRUE(form_->isVisible());
  // The failed save wrote neither file, so the missing address file is still missing.
  EXPECT_FALSE(std::filesystem::exists(folder_ / "addr.dat"));

  file_system_.fail_write = nullptr;
  form_->close();
  EXPECT_FALSE(form_->isVisible());
  // The address file is created with one empty line for each of the three names that had no
  // address, then the new address.
  EXPECT_EQ(ReadBytes(folder_ / "addr.dat"), "\r\n\r\n\r\npc-ueda\r\n");

  // A folder that cannot be written never traps the user: Yes discards.
  form_->show();
  Edit("Edit1")->setText("kato");
  Edit("Edit2")->setText("pc-kato");
  Click("Button1");
  file_system_.fail_write = Named("user.dat");
  // Yes discards the edits after the failed write, so the window closes and the new pair is never
  // written.
  ui_.yes_no_answers = {true};
  Click("Button4");
  EXPECT_FALSE(form_->isVisible());
  EXPECT_EQ(ReadBytes(folder_ / "user.dat"), "abe\r\nito\r\noda\r\nueda\r\n");
}

TEST_F(UserDirectoryDialogTest,
       ColleaguesMembersSurviveAndNothingIsWrittenUnchanged) {
  Open();
  // A colleague adds a member while this window is open.
  WriteBytes(folder_ / "user.dat", "abe\r\nito\r\noda\r\nkato\r\n");
  WriteBytes(folder_ / "addr.dat",
             "pc-abe\r\n192.168.1.12\r\npc-oda\r\npc-kato\r\n");
  List("ListBox1")->setCurrentRow(1);
  ui_.yes_no_answers.push_back(true);  // 削除 asks first
  Click("Button3");  // 削除 ito
  QTest::keyClick(Edit("Edit1"), Qt::Key_Escape);
  // The deletion is applied to the files as they are at save time, so the member added meanwhile
  // is kept.
  EXPECT_EQ(ReadBytes(folder_ / "user.dat"), "abe\r\noda\r\nkato\r\n");
  EXPECT_EQ(ReadBytes(folder_ / "addr.dat"), "pc-abe\r\npc-oda\r\npc-kato\r\n");

  // Each opening shows the files as they are; closing unchanged writes
  // nothing, so a colleague's later change is not undone.
  form_->show();
  EXPECT_EQ(List("ListBox1")->count(), 3);
  WriteBytes(folder_ / "user.dat", "abe\r\n");
  WriteBytes(folder_ / "addr.dat", "pc-abe\r\n");
  QTest::keyClick(Edit("Edit1"), Qt::Key_Escape);
  EXPECT_EQ(ReadBytes(folder_ / "user.dat"), "abe\r\n");
  // Only the earlier save wrote the two files; closing without edits wrote nothing, so the other
  // member's change stays.
  EXPECT_EQ(file_system_.writes, 2);
}

}  // namespace
}  // namespace velta
