/*
 * Tests the note window end to end against a temporary folder. Loading a day fills the text area
 * and the read-only date fields, Escape writes the note, and a failed write leaves the choice to
 * close or keep editing to the user, through the fake UI's queued yes/no answers.
 */
#include "client/notes/detail_note_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "client/common/window_test_support.h"
#include "desktop/fake_platform_ui.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::ReadBytes;
using testing::SaveScreenshot;
using testing::TempFolder;
using testing::WriteBytes;

class DetailNoteDialogTest : public ::testing::Test {
 protected:
  DetailNoteDialogTest() : form_(folder_.path(), ui_) {}

  QString Field(const char* name) {
    return form_.findChild<QLineEdit*>(name)->text();
  }
  QPlainTextEdit* Memo() { return form_.findChild<QPlainTextEdit*>("Memo1"); }

  TempFolder folder_;
  FakePlatformUi ui_;
  TForm6 form_;
};

TEST_F(DetailNoteDialogTest, OpensTheDayAndEscapeWritesTheNote) {
  std::filesystem::create_directory(folder_ / "dat");
  // The note is written as raw CP932 bytes with CR LF, the stored form that LoadDay must turn into
  // display text.
  WriteBytes(folder_ / "dat" / "2001_6_5.dat", "\x89\xef\x8b\x63\r\n");
  form_.LoadDay(2001, 6, 5);
  form_.show();
  EXPECT_EQ(form_.windowTitle(), "詳細予定入力");
  EXPECT_EQ(Field("Edit1"), "2001");
  EXPECT_EQ(Field("Edit2"), "6");
  EXPECT_EQ(Field("Edit3"), "5");
  EXPECT_TRUE(form_.findChild<QLineEdit*>("Edit1")->isReadOnly());
  EXPECT_EQ(Memo()->toPlainText(), "会議");
  Memo()->appendPlainText("10時から 第二会議室\n資料は前日までに配布");
  SaveScreenshot(&form_, "detail-notes.png");

  // Escape reaches reject(), which saves the note before closing.
  QTest::keyClick(Memo(), Qt::Key_Escape);
  EXPECT_FALSE(form_.isVisible());
  // The file starts with the original bytes and CR LF, followed by the appended lines, so the text
  // is saved in its stored form.
  EXPECT_TRUE(ReadBytes(folder_ / "dat" / "2001_6_5.dat")
                  .starts_with("\x89\xef\x8b\x63\r\n10"));
  form_.LoadDay(2001, 6, 5);
  EXPECT_EQ(Memo()->toPlainText(),
            "会議\n10時から 第二会議室\n資料は前日までに配布");

  // Another day replaces the text and the fields.
  form_.LoadDay(2001, 10, 1);
  // A day with no note file gives an empty text, and the date fields move to the new day.
  EXPECT_EQ(Memo()->toPlainText(), "");
  EXPECT_EQ(Field("Edit2"), "10");
  EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(DetailNoteDialogTest, FailedWriteLetsTheUserKeepTheText) {
  // A plain file named "dat" blocks creating the note folder, so every save fails.
  WriteBytes(folder_ / "dat", "not a folder");
  form_.LoadDay(2001, 6, 5);
  form_.show();
  Memo()->setPlainText("大事なメモ");
  // No keeps the window open and the typed text intact.
  ui_.yes_no_answers = {false};
  QTest::mouseClick(form_.findChild<QPushButton*>("Button1"), Qt::LeftButton);
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_TRUE(ui_.shown[0].text.contains("dat"));
  EXPECT_TRUE(ui_.shown[0].text.endsWith(
      "入力した内容は保存されていません。保存せずに閉じますか？"));
  EXPECT_TRUE(form_.isVisible());
  EXPECT_EQ(Memo()->toPlainText(), "大事なメモ");

  ui_.yes_no_answers = {true};
  form_.close();
  EXPECT_FALSE(form_.isVisible());
  // Yes closes the window without adding a second error message; the count grows only by the new
  // question.
  EXPECT_EQ(ui_.shown.size(), 2u);
}

}  // namespace
}  // namespace velta
