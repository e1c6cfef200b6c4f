/*
 * Drives the month deletion dialog and ListMaintenanceCommands through FakePlatformUi. The fake
 * records each message box and dialog it shows and answers from yes_no_answers and file_answers.
 * The fixture writes a three-line velta.lst into a temporary folder, and routes the dialog's month
 * hook to a field and its reload and send hooks to a counter and a list. Tests click widgets by
 * object name and check the presets, the questions shown, the change sent, velta.tmp, and that
 * velta.lst keeps its content.
 */
#include "client/maintenance/month_deletion_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "client/maintenance/list_maintenance_commands.h"
#include "client/common/window_test_support.h"
#include "desktop/fake_platform_ui.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::ReadBytes;
using testing::SaveScreenshot;
using testing::TempFolder;
using testing::WriteBytes;

class MonthDeletionDialogTest : public ::testing::Test {
 protected:
  // ui_ and maintenance_ are declared before form_, so both exist when the dialog takes references
  // to them.
  MonthDeletionDialogTest()
      : maintenance_(folder_.path()), form_(maintenance_, ui_) {
    form_.week_strip_month = [this] { return week_strip_month_; };
    form_.reload_views = [this] { ++reloads_; };
    form_.send_change = [this](const ListChange& change, const LineList&) {
      sent_.push_back(change);
    };
    // The list has one line each for months 12, 1 and 10, out of order.
    WriteBytes(folder_ / "velta.lst", "12,24,Sato\r\n1,5,Oda\r\n10,1,Abe\r\n");
  }

  QSpinBox* Box(const char* name) { return form_.findChild<QSpinBox*>(name); }
  void Click(const char* name) {
    QTest::mouseClick(form_.findChild<QPushButton*>(name), Qt::LeftButton);
  }

  TempFolder folder_;
  FakePlatformUi ui_;
  ListMaintenance maintenance_;
  TForm9 form_;
  int week_strip_month_ = 1;
  int reloads_ = 0;
  std::vector<ListChange> sent_;
};

TEST_F(MonthDeletionDialogTest, JanuaryOffersDecemberAndDeletesIt) {
  form_.show();
  EXPECT_EQ(form_.windowTitle(), "データ削除画面");
  // A week strip in January presets the delete box to 12 and the keep box to 1.
  EXPECT_EQ(Box("SpinEdit1")->value(), 12);
  EXPECT_EQ(Box("SpinEdit2")->value(), 1);
  SaveScreenshot(&form_, "month-deletion.png");
  // No to the confirmation changes nothing and keeps the window.
  Click("Button1");
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].text.toStdString(), DeleteMonthQuestion(12));
  EXPECT_TRUE(ui_.shown[0].text.startsWith("12月分の予定をすべて削除します。"));
  EXPECT_TRUE(form_.isVisible());
  EXPECT_TRUE(sent_.empty());

  ui_.yes_no_answers = {true};
  Click("Button1");
  EXPECT_FALSE(form_.isVisible());
  // The server applies the deletion; velta.tmp holds the result for an
  // older server, and velta.lst is the server's to write.
  EXPECT_EQ(sent_, std::vector<ListChange>{ListChange::DeleteMonth(12)});
  // Deleting December from the three lines leaves 1,5 then 10,1, sorted.
  EXPECT_EQ(ReadBytes(folder_ / "velta.tmp"), "1,5,Oda\r\n10,1,Abe\r\n");
  EXPECT_EQ(ReadBytes(folder_ / "velta.lst"),
            "12,24,Sato\r\n1,5,Oda\r\n10,1,Abe\r\n");

  // Every opening presets the boxes again.
  week_strip_month_ = 10;
  form_.show();
  EXPECT_EQ(Box("SpinEdit1")->value(), 9);
  Box("SpinEdit2")->setValue(10);
  EXPECT_EQ(form_.findChild<QPushButton*>("Button3")->text(), "他の月を削除");
  ui_.yes_no_answers = {true};
  Click("Button3");
  EXPECT_EQ(ui_.shown.back().text.toStdString(), KeepOnlyMonthQuestion(10));
  EXPECT_EQ(sent_.back(), ListChange::KeepOnlyMonth(10));
  // The proposal is computed from velta.lst, which still has all three lines, not from the earlier
  // velta.tmp. Keeping October leaves only 10,1,Abe.
  EXPECT_EQ(ReadBytes(folder_ / "velta.tmp"), "10,1,Abe\r\n");
  EXPECT_EQ(ui_.unscripted, 1);  // the first No
}

TEST_F(MonthDeletionDialogTest, CancelAndEscapeChangeNothing) {
  for (const char* how : {"Button2", "Button4", "escape"}) {
    form_.show();
    if (std::string(how) == "escape") {
      // Escape pressed in the spin box reaches the QDialog, which rejects, the same as the cancel
      // buttons.
      QTest::keyClick(Box("SpinEdit1"), Qt::Key_Escape);
    } else {
      Click(how);
    }
    EXPECT_FALSE(form_.isVisible()) << how;
  }
  EXPECT_EQ(ReadBytes(folder_ / "velta.lst"),
            "12,24,Sato\r\n1,5,Oda\r\n10,1,Abe\r\n");
  EXPECT_EQ(reloads_, 0);
}

TEST_F(MonthDeletionDialogTest, TabGoesThroughTheUpperHalfFirst) {
  form_.show();
  form_.activateWindow();
  // Waits for activation so that the focus set in showEvent is really held when Tab is pressed.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
  ASSERT_TRUE(Box("SpinEdit1")->hasFocus());
  for (const char* next :
       {"Button1", "Button2", "SpinEdit2", "Button3", "Button4"}) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), next);
  }
}

TEST_F(MonthDeletionDialogTest, MissingListIsShownAndWindowStaysOpen) {
  std::filesystem::remove(folder_ / "velta.lst");
  form_.show();
  ui_.yes_no_answers = {true};
  Click("Button3");
  // The confirmation comes first. Then the missing file is reported as an error that names
  // velta.lst.
  ASSERT_EQ(ui_.shown.size(), 2u);
  EXPECT_EQ(ui_.shown[1].icon, MessageIcon::kError);
  EXPECT_TRUE(ui_.shown[1].text.contains("velta.lst"));
  EXPECT_TRUE(form_.isVisible());
  EXPECT_TRUE(sent_.empty());
}

TEST(ListMaintenanceCommandsTest, AskThroughThePlatformBoxes) {
  TempFolder folder;
  FakePlatformUi ui;
  ListMaintenance maintenance(folder.path());
  // With a null parent the prompts and the guard show their boxes without an owner window.
  ListMaintenanceCommands commands(maintenance, ui, nullptr);
  LineList shown;
  commands.views.week_strip_lines = [] { return LineList{"5,3,x"}; };
  commands.views.show_lines = [&](const LineList& lines) { shown = lines; };
  std::vector<ListChange> sent;
  commands.views.send_change = [&](const ListChange& change, const LineList&) {
    sent.push_back(change);
  };

  ui.yes_no_answers = {true};
  commands.CreateBackup();
  ASSERT_EQ(ui.shown.size(), 2u);
  // Confirmations use the question icon, and the "created" message uses no icon.
  EXPECT_EQ(ui.shown[0].icon, MessageIcon::kQuestion);
  EXPECT_EQ(ui.shown[0].text, "バックアップ[velta.bak]を作成しますか？");
  EXPECT_EQ(ui.shown[1].icon, MessageIcon::kNone);
  EXPECT_EQ(ui.shown[1].text, "[velta.bak]を作成しました。");
  EXPECT_EQ(ReadBytes(folder / "velta.bak"), "5,3,x\r\n");

  // A non-ASCII file name exercises the QString-to-path conversion on the way back from the open
  // dialog.
  WriteBytes(folder / "日本語.lst", "1,1,y\r\n");
  ui.shown.clear();
  ui.yes_no_answers = {true, true};
  ui.file_answers = {QString::fromStdString((folder / "日本語.lst").string())};
  commands.OpenFile();
  // Three boxes are shown in order: the warning question, the open dialog and the replace question
  // that names the file.
  ASSERT_EQ(ui.shown.size(), 3u);
  EXPECT_EQ(ui.shown[1].kind, FakePlatformUi::Kind::kOpenFile);
  EXPECT_EQ(ui.shown[1].request.filter,
            "*.lst（予定リスト） (*.lst);;*.*（すべてのファイル） (*)");
  EXPECT_EQ(ui.shown[1].request.default_suffix, "lst");
  EXPECT_EQ(ui.shown[2].text.toStdString(), ReplaceListQuestion("日本語.lst"));
  EXPECT_EQ(shown, LineList{"1,1,y"});
  EXPECT_EQ(sent, std::vector<ListChange>{ListChange::ReplaceAll({"1,1,y"})});

  // A failing command shows its error and the program goes on.
  ui.shown.clear();
  ui.yes_no_answers = {true};
  // The folder has no velta.lst, so the sort fails after the Yes. The error names the file, and
  // the zero unscripted count confirms that every question was scripted.
  commands.SortFile();
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[1].icon, MessageIcon::kError);
  EXPECT_TRUE(ui.shown[1].text.contains("velta.lst"));
  EXPECT_EQ(ui.unscripted, 0);
}

}  // namespace
}  // namespace velta
