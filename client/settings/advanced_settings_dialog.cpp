/*
 * Builds the link-settings dialog and wires its buttons. Each non-spontaneous show fills the three
 * fields from LinkFieldsOnOpen. Apply shows the apply notice, then passes the typed texts to
 * ApplyLinkFields under RunGuarded, and closes with accept only when that returns true. Browse
 * puts the folder of a chosen file into the path field. Settings, store and UI are held by
 * reference and shared with the caller.
 */
#include "client/settings/advanced_settings_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "client/settings/settings_dialog.h"
#include "client/settings/settings_dialog_logic.h"
#include "desktop/run_guarded.h"

namespace velta {
namespace {

// Places a captioned line edit at the given row. The label becomes the edit's buddy, so its
// mnemonic moves focus to the edit. Rows are passed explicitly here, while the main dialog's
// helper appends them.
QLineEdit* AddField(QGridLayout* grid, int row, const QString& label,
                    const char* object_name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(object_name);
  edit->setMinimumWidth(200);
  auto* caption = new QLabel(label);
  caption->setBuddy(edit);
  grid->addWidget(caption, row, 0);
  grid->addWidget(edit, row, 1);
  return edit;
}

}  // namespace

TForm11::TForm11(TClientSettings& settings, SettingsStore& store,
                 PlatformUi& ui, QWidget* parent)
    : QDialog(parent), settings_(settings), store_(store), ui_(ui) {
  setObjectName("Form11");
  setWindowTitle(QStringLiteral("高度な設定"));

  auto* heading = new QLabel(QStringLiteral(">他マシンとの連携<"));
  heading->setObjectName("Label1");

  auto* grid = new QGridLayout;
  edit1_ = AddField(grid, 0, QStringLiteral("連携先パス"), "Edit1");
  // Raises the 200-pixel minimum set in AddField for the path field only.
  edit1_->setMinimumWidth(320);
  auto* browse = new QPushButton(QStringLiteral("参照"));
  browse->setObjectName("Button3");
  browse->setFocusPolicy(Qt::ClickFocus);  // Not reached with Tab.
  grid->addWidget(browse, 0, 2);
  edit2_ = AddField(grid, 1, QStringLiteral("連携先アドレス"), "Edit2");
  edit3_ = AddField(grid, 2, QStringLiteral("連携先ポート"), "Edit3");
  // Only the edit column grows when the sizeable dialog is widened.
  grid->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* apply = new QPushButton(QStringLiteral("反映"));
  apply->setObjectName("Button1");
  auto* close = new QPushButton(QStringLiteral("終了"));
  close->setObjectName("Button2");
  buttons->addWidget(apply);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(heading);
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(buttons);

  QWidget::setTabOrder(edit1_, edit2_);
  QWidget::setTabOrder(edit2_, edit3_);
  QWidget::setTabOrder(edit3_, apply);
  QWidget::setTabOrder(apply, close);

  connect(apply, &QPushButton::clicked, this, &TForm11::Apply);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(browse, &QPushButton::clicked, this, &TForm11::Browse);
}

void TForm11::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the platform rather than from show() or exec(), so values
  // already typed are not overwritten.
  if (event->spontaneous()) return;
  const LinkFields fields = LinkFieldsOnOpen(settings_);
  edit1_->setText(QString::fromStdString(fields.renpass));
  edit2_->setText(QString::fromStdString(fields.renaddr));
  edit3_->setText(QString::fromStdString(fields.renport));
  edit1_->setFocus();
  CenterOnScreen(this);
}

void TForm11::keyPressEvent(QKeyEvent* event) {
  // Return and Enter are accepted here and never reach QDialog's own key handling.
  if (IsUnhandledEnter(event)) return event->accept();
  QDialog::keyPressEvent(event);
}

void TForm11::Apply() {
  // The notice is shown before saving, and its result is not examined.
  ui_.ShowMessage(this, MessageIcon::kQuestion, {},
                  QString::fromUtf8(kSettingsApplyNotice));
  const LinkFields fields{edit1_->text().toStdString(),
                          edit2_->text().toStdString(),
                          edit3_->text().toStdString()};
  // Only a true result from RunGuarded closes the dialog. Otherwise the dialog stays open with the
  // typed values.
  if (RunGuarded(ui_, this,
                 [&] { ApplyLinkFields(fields, settings_, store_); })) {
    accept();
  }
}

void TForm11::Browse() {
  const FileDialogRequest request{
      QStringLiteral("ファイルを開く"), edit1_->text(),
      QStringLiteral("予定表ファイル (velta.lst)"), QStringLiteral("lst")};
  // Cancelling leaves Edit1 unchanged. A chosen file contributes only its folder, through
  // DirectoryPart.
  if (const std::optional<QString> chosen =
          ui_.GetOpenFileName(this, request)) {
    edit1_->setText(
        QString::fromStdString(DirectoryPart(chosen->toStdString())));
  }
}

}  // namespace velta
