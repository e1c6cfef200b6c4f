/*
 * Drives TForm10 and its advanced dialog TForm11 through real Qt widgets found by object name.
 * MemorySettingsStore serves as the store, and FakePlatformUi records each message box and file
 * dialog and replays scripted answers. The fixture builds its members in declaration order, so the
 * temporary folder and its three files exist before TForm10 is built and given the folder in use.
 * The tests check the fields on show and what Apply, Esc, browsing and the advanced button do to
 * the settings, the store and visibility. They also check tab order, centring and sizing.
 */
#include "client/settings/settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "client/settings/advanced_settings_dialog.h"
#include "client/settings/memory_settings_store.h"
#include "desktop/fake_platform_ui.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

// findChild searches all descendants by objectName; the tests rely on the dialogs naming their
// widgets Edit1, Button1 and so on.
QString Text(QWidget* dialog, const char* edit) {
  return dialog->findChild<QLineEdit*>(edit)->text();
}

QPushButton* Button(QWidget* dialog, const char* name) {
  return dialog->findChild<QPushButton*>(name);
}

// Steps the event loop until `done` holds or five seconds pass.
template <typename Condition>
bool StepUntil(Condition done) {
  // The loop runs for at most 5000 ms. Each processEvents call spends at most about 20 ms, so
  // `done` is checked often, and the final check lets the caller ASSERT on it.
  QDeadlineTimer deadline(5000);
  while (!done() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

// Saves a picture of `dialog` when VELTA_SCREENSHOT_DIR is set.
void SaveScreenshot(QWidget* dialog, const char* file) {
  // Without the variable nothing is written, so ordinary runs leave no files behind.
  const QString dir = qEnvironmentVariable("VELTA_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  dialog->grab().save(QDir(dir).filePath(file));
}

// A shared folder holding the three files the client reads.
std::string UsableFolder(const testing::TempFolder& folder) {
  for (const char* name : {"velta.lst", "user.dat", "addr.dat"}) {
    // Empty files are enough, since SharedFolderProblem only needs each file to open.
    testing::WriteBytes(folder / name, "");
  }
  return folder.path().string();
}

class SettingsDialogTest : public ::testing::Test {
 protected:
  // `settings_` starts empty, so every show proposes values, and the folder in use is the usable
  // temp folder.
  SettingsDialogTest() : form10_(settings_, store_, ui_) {
    form10_.SetFolderInUse(in_use_);
  }

  TForm11* Form11() { return form10_.Advanced(); }
  QLineEdit* FolderField() { return form10_.findChild<QLineEdit*>("Edit5"); }

  // Order matters here: in_use_'s initialiser calls UsableFolder(folder_), so folder_ must come
  // first. form10_ comes last because it keeps references to settings_, store_ and ui_.
  testing::TempFolder folder_;
  const std::string in_use_ = UsableFolder(folder_);
  TClientSettings settings_;
  MemorySettingsStore store_;
  FakePlatformUi ui_;
  TForm10 form10_;
};

TEST_F(SettingsDialogTest, FirstRunProposesServerAndPort) {
  form10_.show();
  EXPECT_EQ(form10_.windowTitle(), "環境設定");
  EXPECT_EQ(Text(&form10_, "Edit1"), "127.0.0.1");
  EXPECT_EQ(Text(&form10_, "Edit2"), "");
  EXPECT_EQ(Text(&form10_, "Edit3"), "");
  EXPECT_EQ(Text(&form10_, "Edit4"), "701");
  // Edit5 shows the folder in use because no shared folder is saved.
  EXPECT_EQ(Text(&form10_, "Edit5").toStdString(), in_use_);
  // The path is replaced only so the screenshot shows a typical path; it is never applied.
  FolderField()->setText("/srv/共有/予定表フォルダ");
  SaveScreenshot(&form10_, "settings.png");
}

TEST_F(SettingsDialogTest, ApplyNotifiesSavesAndCloses) {
  testing::TempFolder saved;
  // The saved folder is usable, so Apply passes the check, and Edit5 shows it instead of in_use_.
  settings_ = {"srv", "山田", "pc1", "7000", "/p", "h", "1", UsableFolder(saved)};
  form10_.show();
  EXPECT_EQ(Text(&form10_, "Edit1"), "srv");
  EXPECT_EQ(Text(&form10_, "Edit5").toStdString(), settings_.shareddir);
  auto* edit2 = form10_.findChild<QLineEdit*>("Edit2");
  // selectAll followed by insert replaces the text the way typing over it would.
  edit2->selectAll();
  edit2->insert("佐藤");
  QTest::mouseClick(Button(&form10_, "Button1"), Qt::LeftButton);

  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].text, "次回起動時からの変更になります");
  // One box only: the notice with the question icon, and no error.
  EXPECT_EQ(ui_.shown[0].icon, MessageIcon::kQuestion);
  EXPECT_EQ(settings_.usename, "佐藤");
  EXPECT_EQ(store_.values.at("usename"), "佐藤");
  EXPECT_EQ(store_.values.at("svrport"), "7000");
  EXPECT_EQ(store_.values.at("shareddir"), saved.path().string());
  // No link setting was written, and the accepted result below shows Apply closed the dialog
  // through accept.
  EXPECT_EQ(store_.values.count("renpass"), 0u);
  EXPECT_FALSE(form10_.isVisible());
  EXPECT_EQ(form10_.result(), QDialog::Accepted);
}

TEST_F(SettingsDialogTest, UnusableFolderIsReportedAndNothingSaved) {
  // Only user.dat is left, so the first case names velta.lst and addr.dat, in list order.
  std::filesystem::remove(folder_ / "velta.lst");
  std::filesystem::remove(folder_ / "addr.dat");
  const std::string gone = (folder_ / "なし").string();
  struct Case {
    std::string folder;
    std::string message;
  } const kCases[] = {
      {in_use_, "共有フォルダ " + in_use_ +
                    " に次のファイルがないか、読めません: velta.lst, "
                    "addr.dat"},
      {gone, "共有フォルダ " + gone + " がありません"},
  };
  form10_.show();
  for (const Case& c : kCases) {
    ui_.shown.clear();
    FolderField()->setText(QString::fromStdString(c.folder));
    QTest::mouseClick(Button(&form10_, "Button1"), Qt::LeftButton);
    // Each click shows exactly one box, the error, and the dialog stays open for the next case.
    ASSERT_EQ(ui_.shown.size(), 1u) << c.folder;  // No "next start" notice.
    EXPECT_EQ(ui_.shown[0].icon, MessageIcon::kError);
    EXPECT_EQ(ui_.shown[0].text.toStdString(), c.message);
    EXPECT_TRUE(form10_.isVisible());
  }
  EXPECT_TRUE(store_.calls.empty());
  EXPECT_EQ(settings_.svrname, "");
  EXPECT_EQ(settings_.shareddir, "");
}

TEST_F(SettingsDialogTest, BrowseFillsTheFolderAndCancelKeepsIt) {
  form10_.show();
  // Answers are used up one per file dialog, in order; nullopt stands for the user cancelling.
  ui_.file_answers = {QString("/srv/共有"), std::nullopt};
  QTest::mouseClick(Button(&form10_, "Button4"), Qt::LeftButton);
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].kind, FakePlatformUi::Kind::kDirectory);
  // The folder dialog starts at Edit5's current text, here the folder in use.
  EXPECT_EQ(ui_.shown[0].request.directory.toStdString(), in_use_);
  EXPECT_EQ(Button(&form10_, "Button4")->text(), "参照...");
  // The chosen folder is taken as it is; it is checked only on Apply.
  EXPECT_EQ(Text(&form10_, "Edit5"), "/srv/共有");

  QTest::mouseClick(Button(&form10_, "Button4"), Qt::LeftButton);
  EXPECT_EQ(Text(&form10_, "Edit5"), "/srv/共有");  // Cancelled.
  EXPECT_TRUE(form10_.isVisible());
  EXPECT_TRUE(store_.calls.empty());
  // unscripted counts dialogs shown with no answer left, so 0 means each click used exactly one
  // scripted answer.
  EXPECT_EQ(ui_.unscripted, 0);
}

TEST_F(SettingsDialogTest, EscAndCloseButtonDiscardTypedValues) {
  settings_.svrname = "srv";
  // The same dialog object is reused across the three ways, so each reopening must refill the
  // fields from the settings.
  for (const char* how : {"esc-in-field", "esc-on-button", "close-button"}) {
    form10_.show();
    auto* edit1 = form10_.findChild<QLineEdit*>("Edit1");
    edit1->setText("typed");
    if (std::string(how) == "esc-in-field") {
      QTest::keyClick(edit1, Qt::Key_Escape);
    } else if (std::string(how) == "esc-on-button") {
      QTest::keyClick(Button(&form10_, "Button2"), Qt::Key_Escape);
    } else {
      QTest::mouseClick(Button(&form10_, "Button2"), Qt::LeftButton);
    }
    EXPECT_FALSE(form10_.isVisible()) << how;
    EXPECT_TRUE(store_.calls.empty()) << how;
    EXPECT_EQ(settings_.svrname, "srv") << how;
    // Showing again refills the fields, which drops "typed".
    form10_.show();  // Shows the values in force again.
    EXPECT_EQ(Text(&form10_, "Edit1"), "srv") << how;
    form10_.hide();
  }
  EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(SettingsDialogTest, FailingStoreKeepsDialogOpen) {
  // The store refuses svrport. The settings are empty, so Apply sends the proposed server name and
  // the folder in use.
  store_.unwritable = {"svrport"};
  form10_.show();
  QTest::mouseClick(Button(&form10_, "Button1"), Qt::LeftButton);
  // The store failure arrives as the second box, carrying the KeyCreateError text for svrport.
  ASSERT_EQ(ui_.shown.size(), 2u);
  EXPECT_EQ(ui_.shown[1].icon, MessageIcon::kError);
  EXPECT_EQ(ui_.shown[1].text, "ｷｰ svrport の作成に失敗しました");
  EXPECT_TRUE(form10_.isVisible());
  // svrname was written before svrport failed, so the store keeps part of the group while the
  // dialog stays open.
  EXPECT_EQ(store_.values.at("svrname"), "127.0.0.1");  // Written before.
}

TEST_F(SettingsDialogTest, EnterPressesOnlyAFocusedButton) {
  for (QDialog* dialog :
       {static_cast<QDialog*>(&form10_), static_cast<QDialog*>(Form11())}) {
    dialog->show();
    // Return and Enter from a field do nothing: no box appears and the dialog stays open.
    QTest::keyClick(dialog->findChild<QLineEdit*>("Edit1"), Qt::Key_Return);
    QTest::keyClick(dialog->findChild<QLineEdit*>("Edit2"), Qt::Key_Enter);
    EXPECT_TRUE(dialog->isVisible()) << dialog->windowTitle().toStdString();
    EXPECT_TRUE(ui_.shown.empty());
    // A focused button takes Return and is pressed, so each dialog applies, shows the notice and
    // closes.
    QTest::keyClick(Button(dialog, "Button1"), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(ui_.shown.size(), 1u);
    ui_.shown.clear();
  }
}

// The widget that Tab moves to from `from`.
QWidget* NextTabStop(QWidget* from) {
  // The loop walks the focus chain, skipping widgets Tab never stops on, such as labels.
  QWidget* next = from->nextInFocusChain();
  while (!(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
  return next;
}

TEST_F(SettingsDialogTest, TabOrderFollowsTheFieldsThenButtons) {
  const char* const kForm10[] = {"Edit1",   "Edit2",   "Edit3",
                                 "Edit4",   "Edit5",   "Button4",
                                 "Button1", "Button2", "Button3"};
  // Each adjacent pair is checked, so the whole sequence must match, not just its ends.
  for (size_t i = 0; i + 1 < std::size(kForm10); ++i) {
    QWidget* from = form10_.findChild<QWidget*>(kForm10[i]);
    EXPECT_EQ(NextTabStop(from)->objectName(), kForm10[i + 1]);
  }
  const char* const kForm11[] = {"Edit1", "Edit2", "Edit3", "Button1",
                                 "Button2"};
  for (size_t i = 0; i + 1 < std::size(kForm11); ++i) {
    QWidget* from = Form11()->findChild<QWidget*>(kForm11[i]);
    EXPECT_EQ(NextTabStop(from)->objectName(), kForm11[i + 1]);
  }
  // Form11's Button3 is kept out of the tab order.
  EXPECT_FALSE(Button(Form11(), "Button3")->focusPolicy() & Qt::TabFocus);
}

TEST_F(SettingsDialogTest, AdvancedDialogReturnsToSettingsWithTypedValues) {
  settings_ = {"srv", "u", "a", "701", "/srv/peer", "peer01", "702", ""};
  form10_.show();
  form10_.findChild<QLineEdit*>("Edit2")->setText("typed here");
  bool advanced_seen = false;
  QString advanced_path;
  // The zero-delay timer fires inside the modal loop that the Button3 click starts: the click
  // returns only after the advanced dialog closes. The timer records what that dialog shows and
  // closes it with Esc.
  QTimer::singleShot(0, [&] {
    advanced_seen = Form11()->isVisible() && Form11()->isModal();
    advanced_path = Text(Form11(), "Edit1");
    QTest::keyClick(Form11()->findChild<QLineEdit*>("Edit2"), Qt::Key_Escape);
  });
  // Safety net: never leave a modal loop running if the step above failed.
  QTimer::singleShot(5000, Form11(), &QDialog::reject);
  QTest::mouseClick(Button(&form10_, "Button3"), Qt::LeftButton);
  EXPECT_TRUE(advanced_seen);
  // The advanced dialog's Edit1 shows renpass from the settings in force.
  EXPECT_EQ(advanced_path, "/srv/peer");
  EXPECT_FALSE(Form11()->isVisible());
  EXPECT_TRUE(form10_.isVisible());
  // Returning from the advanced dialog does not refill the settings dialog, so the typed text
  // survives.
  EXPECT_EQ(Text(&form10_, "Edit2"), "typed here");
  EXPECT_TRUE(store_.calls.empty());
}

TEST_F(SettingsDialogTest, AdvancedApplySavesLinkGroup) {
  TForm11* form = Form11();
  form->show();
  EXPECT_EQ(form->windowTitle(), "高度な設定");
  EXPECT_EQ(form->findChild<QLabel*>("Label1")->text(), ">他マシンとの連携<");
  // The link fields open with the settings in force, which are empty here, and no proposals.
  EXPECT_EQ(Text(form, "Edit1"), "");  // No proposals here.
  form->findChild<QLineEdit*>("Edit2")->setText("peer01");
  QTest::mouseClick(Button(form, "Button1"), Qt::LeftButton);
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].text, "次回起動時からの変更になります");
  EXPECT_EQ(settings_.renaddr, "peer01");
  EXPECT_EQ(store_.calls,
            (std::vector<std::string>{"w:renpass", "w:renaddr", "w:renport"}));
  EXPECT_FALSE(form->isVisible());
}

TEST_F(SettingsDialogTest, BrowseTakesFolderOfChosenListAndCancelKeepsText) {
  TForm11* form = Form11();
  form->show();
  auto* edit1 = form->findChild<QLineEdit*>("Edit1");
  edit1->setText("/typed/path");
  // Three clicks below use these answers in turn: a file, a cancel, then a file at the root.
  ui_.file_answers = {QString("/srv/share/velta.lst"), std::nullopt,
                      QString("/velta.lst")};

  QTest::mouseClick(Button(form, "Button3"), Qt::LeftButton);
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].kind, FakePlatformUi::Kind::kOpenFile);
  EXPECT_EQ(ui_.shown[0].request.filter, "予定表ファイル (velta.lst)");
  EXPECT_EQ(ui_.shown[0].request.default_suffix, "lst");
  // Edit1 gets the folder of the chosen file (DirectoryPart), not the file itself.
  EXPECT_EQ(edit1->text(), "/srv/share");

  QTest::mouseClick(Button(form, "Button3"), Qt::LeftButton);
  EXPECT_EQ(edit1->text(), "/srv/share");  // Cancelled.

  QTest::mouseClick(Button(form, "Button3"), Qt::LeftButton);
  // A file at the root gives "/".
  EXPECT_EQ(edit1->text(), "/");
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(store_.calls.empty());
  EXPECT_EQ(ui_.unscripted, 0);

  edit1->setText("/srv/共有");
  SaveScreenshot(form, "advanced-settings.png");
}

TEST_F(SettingsDialogTest, DialogsAreCentredAndOnlySettingsIsFixedSize) {
  form10_.show();
  ASSERT_TRUE(StepUntil([&] { return form10_.isVisible(); }));
  // frameGeometry includes the window frame. The allowed distance of 2 in Manhattan length covers
  // rounding when centring.
  const QPoint screen_centre = form10_.screen()->availableGeometry().center();
  EXPECT_LE(
      (form10_.frameGeometry().center() - screen_centre).manhattanLength(), 2);
  // Equal minimum and maximum sizes mean a fixed size; Form11 must differ, so it stays resizable.
  EXPECT_EQ(form10_.minimumSize(), form10_.maximumSize());
  Form11()->show();
  EXPECT_NE(Form11()->minimumSize(), Form11()->maximumSize());
  Form11()->hide();
}

}  // namespace
}  // namespace velta
