/*
 * Installs font substitutions and Qt's Japanese catalogues once for the suite. The tests check
 * that standard message box buttons and the non-native file dialog show translated text, and that
 * a folder without catalogues returns false. When VELTA_SCREENSHOT_DIR is set, the widgets are
 * also saved as pictures.
 */
#include "desktop/qt_translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "desktop/font_substitution.h"

namespace velta {
namespace {

// Saves `widget` as `name` in VELTA_SCREENSHOT_DIR, when that is set.
void MaybeSavePicture(QWidget& widget, const char* name) {
  const QString dir = qEnvironmentVariable("VELTA_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  // The widget is shown and pending events are processed, so that it is laid out and painted
  // before grab.
  widget.show();
  QApplication::processEvents();
  EXPECT_TRUE(widget.grab().save(QDir(dir).filePath(name)));
  widget.hide();
}

class QtTranslationsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallFontSubstitutions();
    // The result is stored so that each test can assert it. A failed install in suite setup does
    // not fail a test by itself.
    installed_ = InstallQtJapaneseTranslations(*qApp);
  }
  static inline bool installed_ = false;
};

TEST_F(QtTranslationsTest, StandardButtonsOfAQuestionReadJapanese) {
  ASSERT_TRUE(installed_) << "qt6-translations-l10n is not installed";
  QMessageBox box(QMessageBox::Question, "確認", "データを削除しますか？",
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  struct Case {
    QMessageBox::StandardButton button;
    const char* text;
  };
  for (const Case& c :
       {Case{QMessageBox::Yes, "はい"}, Case{QMessageBox::No, "いいえ"},
        Case{QMessageBox::Cancel, "キャンセル"}}) {
    // The check uses contains rather than equality, so extra characters around the translated
    // word, such as an accelerator, still pass.
    ASSERT_NE(box.button(c.button), nullptr);
    EXPECT_TRUE(
        box.button(c.button)->text().contains(QString::fromUtf8(c.text)))
        << box.button(c.button)->text().toStdString();
  }
  MaybeSavePicture(box, "question-box-ja.png");
}

TEST_F(QtTranslationsTest, FileDialogLabelsReadJapanese) {
  ASSERT_TRUE(installed_);
  QTemporaryDir folder;
  QFileDialog dialog(nullptr, "ファイルを開く", folder.path(),
                     "予定表 (*.lst);;すべてのファイル (*)");
  // The non-native dialog is built from Qt widgets, so its labels and buttons can be found as
  // children.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.resize(640, 400);
  QStringList labels;
  for (QLabel* label : dialog.findChildren<QLabel*>()) {
    labels << label->text();
  }
  // The labels are joined so that a failure message shows all of them at once.
  const QString joined = labels.join('|');
  // "Look in:", "File name:" and "Files of type:" in English.
  EXPECT_FALSE(joined.contains("Look in")) << joined.toStdString();
  EXPECT_FALSE(joined.contains("File name")) << joined.toStdString();
  const auto* buttons = dialog.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
  EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)
                  ->text()
                  .contains(QString::fromUtf8("キャンセル")));
  MaybeSavePicture(dialog, "file-dialog-ja.png");
}

TEST_F(QtTranslationsTest, AFolderWithoutCataloguesLoadsNothing) {
  QTemporaryDir empty;
  QCoreApplication* app = QCoreApplication::instance();
  // The temporary folder holds no catalogue files, so loading fails and nothing more is installed.
  EXPECT_FALSE(InstallQtJapaneseTranslations(*app, empty.path()));
}

}  // namespace
}  // namespace velta
