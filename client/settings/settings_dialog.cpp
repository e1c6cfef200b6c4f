/*
 * Builds the main settings dialog for the server group, plus the centring and Enter helpers it
 * shares with the link dialog. Each non-spontaneous show fills the five fields from
 * ServerFieldsOnOpen. Apply checks the shared folder, shows the apply notice, and saves through
 * ApplyServerFields under RunGuarded. A third button opens a TForm11 that is created once as a
 * child and uses the same settings, store and UI. Closing with "終了" or Esc calls reject and writes
 * nothing.
 */
#include "client/settings/settings_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <optional>
#include <string>

#include "client/settings/advanced_settings_dialog.h"
#include "client/settings/settings_dialog_logic.h"
#include "desktop/run_guarded.h"

namespace velta {
namespace {

QLineEdit* AddField(QGridLayout* grid, const QString& label,
                    const char* object_name) {
  // Appends below the existing rows, so the order of calls fixes the order of rows.
  const int row = grid->rowCount();
  auto* edit = new QLineEdit;
  edit->setObjectName(object_name);
  edit->setMinimumWidth(240);
  auto* caption = new QLabel(label);
  caption->setBuddy(edit);
  grid->addWidget(caption, row, 0);
  grid->addWidget(edit, row, 1);
  return edit;
}

QPushButton* AddButton(QHBoxLayout* row, const QString& caption,
                       const char* object_name) {
  auto* button = new QPushButton(caption);
  button->setObjectName(object_name);
  row->addWidget(button);
  return button;
}

}  // namespace

void CenterOnScreen(QWidget* dialog) {
  // A null screen leaves the position unchanged.
  if (QScreen* screen = dialog->screen()) {
    QRect frame = dialog->frameGeometry();
    // frameGeometry includes the window frame, so the whole window is centred on the screen's
    // available area, which excludes panels.
    frame.moveCenter(screen->availableGeometry().center());
    dialog->move(frame.topLeft());
  }
}

// True for both the main Return key and keypad Enter. Both dialogs swallow these keys.
bool IsUnhandledEnter(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

TForm10::TForm10(TClientSettings& settings, SettingsStore& store,
                 PlatformUi& ui, QWidget* parent)
    : QDialog(parent), settings_(settings), store_(store), ui_(ui) {
  setObjectName("Form10");
  setWindowTitle(QStringLiteral("環境設定"));

  auto* grid = new QGridLayout;
  edit1_ = AddField(grid, QStringLiteral("サーバーネーム"), "Edit1");
  edit2_ = AddField(grid, QStringLiteral("ユーザー名"), "Edit2");
  edit3_ =
      AddField(grid, QStringLiteral("ユーザーＩＤ(orＩＰアドレス)"), "Edit3");
  edit4_ = AddField(grid, QStringLiteral("ポートアドレス"), "Edit4");
  edit5_ = AddField(grid, QStringLiteral("共有フォルダ"), "Edit5");
  auto* browse = new QPushButton(QStringLiteral("参照..."));
  browse->setObjectName("Button4");
  // rowCount() - 1 is the row just used for the shared folder, so the button sits beside Edit5.
  grid->addWidget(browse, grid->rowCount() - 1, 2);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* apply = AddButton(buttons, QStringLiteral("反映"), "Button1");
  QPushButton* close = AddButton(buttons, QStringLiteral("終了"), "Button2");
  QPushButton* more =
      AddButton(buttons, QStringLiteral("高度な設定"), "Button3");

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(8);
  layout->addLayout(buttons);
  // SetFixedSize holds the dialog at its layout's size, so unlike TForm11 it cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  QWidget::setTabOrder(edit1_, edit2_);
  QWidget::setTabOrder(edit2_, edit3_);
  QWidget::setTabOrder(edit3_, edit4_);
  QWidget::setTabOrder(edit4_, edit5_);
  QWidget::setTabOrder(edit5_, browse);
  QWidget::setTabOrder(browse, apply);
  QWidget::setTabOrder(apply, close);
  QWidget::setTabOrder(close, more);

  connect(apply, &QPushButton::clicked, this, &TForm10::Apply);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(more, &QPushButton::clicked, this, &TForm10::OpenAdvanced);
  connect(browse, &QPushButton::clicked, this, &TForm10::BrowseFolder);

  // Created once with this dialog as its Qt parent, so it is deleted along with this dialog.
  advanced_ = new TForm11(settings_, store_, ui_, this);
}

void TForm10::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Fill only when the dialog opens, not when the platform re-shows it:
  // values typed before visiting "高度な設定" must stay.
  if (event->spontaneous()) return;
  const ServerFields fields =
      ServerFieldsOnOpen(settings_, folder_in_use_.string());
  edit1_->setText(QString::fromStdString(fields.svrname));
  edit2_->setText(QString::fromStdString(fields.usename));
  edit3_->setText(QString::fromStdString(fields.useaddr));
  edit4_->setText(QString::fromStdString(fields.svrport));
  edit5_->setText(QString::fromStdString(fields.shareddir));
  edit1_->setFocus();
  CenterOnScreen(this);
}

void TForm10::keyPressEvent(QKeyEvent* event) {
  // Return and Enter are accepted here and never reach QDialog's own key handling.
  if (IsUnhandledEnter(event)) return event->accept();
  QDialog::keyPressEvent(event);
}

void TForm10::Apply() {
  const ServerFields fields{
      edit1_->text().toStdString(), edit2_->text().toStdString(),
      edit3_->text().toStdString(), edit4_->text().toStdString(),
      edit5_->text().toStdString()};
  // A shared folder that cannot be used is reported before anything else.
  if (const std::string problem = SharedFolderProblem(fields.shareddir);
      !problem.empty()) {
    // The error is shown and focus moves to Edit5 for correction; no notice is shown and nothing
    // is saved.
    ui_.Error(this, QString::fromStdString(problem));
    edit5_->setFocus();
    return;
  }
  // The notice's result is not examined; saving follows it in every case.
  ui_.ShowMessage(this, MessageIcon::kQuestion, {},
                  QString::fromUtf8(kSettingsApplyNotice));
  // A failing store keeps the dialog open.
  if (RunGuarded(ui_, this,
                 [&] { ApplyServerFields(fields, settings_, store_); })) {
    accept();
  }
}

// exec() runs the link dialog modally, and its result is ignored.
void TForm10::OpenAdvanced() { advanced_->exec(); }

void TForm10::BrowseFolder() {
  if (const std::optional<QString> chosen = ui_.GetExistingDirectory(
          this, QStringLiteral("共有フォルダの選択"), edit5_->text())) {
    // The chosen folder replaces Edit5 as it is. It is checked only when Apply runs.
    edit5_->setText(*chosen);
  }
}

}  // namespace velta
