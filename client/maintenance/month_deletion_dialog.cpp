/*
 * Builds the month deletion dialog. It has two month boxes limited to 1 to 12, each with a label,
 * a delete button and a cancel button, laid out in a fixed-size grid split by a sunken line. The
 * delete buttons go to DeleteMonth and KeepOnlyMonth, and both cancel buttons go to reject. Each
 * show started by the program presets both boxes through week_strip_month and PresetsForMonth,
 * then focuses the upper box and centres the window. Both actions copy the dialog's reload_views
 * and send_change hooks into a MaintenanceViews, confirm with the month's question and call
 * ListMaintenance inside RunGuarded.
 */
#include "client/maintenance/month_deletion_dialog.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "client/settings/settings_dialog.h"
#include "desktop/run_guarded.h"

namespace velta {
namespace {

// The 1 to 12 range keeps the boxes from producing a month that ListMaintenance rejects. The
// starting 1 is replaced on show.
QSpinBox* MakeMonthBox(const char* object_name) {
  auto* box = new QSpinBox;
  box->setObjectName(object_name);
  box->setRange(1, 12);
  box->setValue(1);
  box->setAlignment(Qt::AlignRight);
  return box;
}

QPushButton* MakeButton(const QString& caption, const char* object_name) {
  auto* button = new QPushButton(caption);
  button->setObjectName(object_name);
  // With autoDefault off, a button does not become the dialog's default button when it takes
  // focus.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TForm9::TForm9(ListMaintenance& maintenance, PlatformUi& ui, QWidget* parent)
    : QDialog(parent), maintenance_(maintenance), ui_(ui) {
  // The tests look up the widgets by these object names, so renaming them breaks those lookups.
  setObjectName("Form9");
  setWindowTitle(QStringLiteral("データ削除画面"));

  delete_box_ = MakeMonthBox("SpinEdit1");
  keep_box_ = MakeMonthBox("SpinEdit2");
  auto* delete_label = new QLabel(QStringLiteral("月分を削除します。"));
  delete_label->setObjectName("Label1");
  delete_label->setBuddy(delete_box_);
  auto* keep_label = new QLabel(QStringLiteral("月分だけ残します。"));
  keep_label->setObjectName("Label2");
  keep_label->setBuddy(keep_box_);
  QPushButton* delete_button = MakeButton(QStringLiteral("削除"), "Button1");
  QPushButton* cancel_upper =
      MakeButton(QStringLiteral("キャンセル"), "Button2");
  QPushButton* keep_button =
      MakeButton(QStringLiteral("他の月を削除"), "Button3");
  QPushButton* cancel_lower =
      MakeButton(QStringLiteral("キャンセル"), "Button4");
  auto* divider = new QFrame;
  divider->setObjectName("Bevel1");
  divider->setFrameShape(QFrame::HLine);
  divider->setFrameShadow(QFrame::Sunken);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(12);
  grid->addWidget(delete_box_, 0, 0);
  grid->addWidget(delete_label, 0, 1);
  grid->addWidget(delete_button, 0, 3);
  grid->addWidget(cancel_upper, 0, 4);
  grid->addWidget(divider, 1, 0, 1, 5);
  grid->addWidget(keep_box_, 2, 0);
  grid->addWidget(keep_label, 2, 1);
  grid->addWidget(keep_button, 2, 3);
  grid->addWidget(cancel_lower, 2, 4);
  // Column 2 stays empty. Its minimum width and stretch push the buttons to the right, away from
  // the labels.
  grid->setColumnMinimumWidth(2, 16);
  grid->setColumnStretch(2, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 16);
  layout->addLayout(grid);
  // SetFixedSize holds the dialog at its layout's size hint, so it cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Tab goes through the upper half before the lower half.
  QWidget::setTabOrder(delete_box_, delete_button);
  QWidget::setTabOrder(delete_button, cancel_upper);
  QWidget::setTabOrder(cancel_upper, keep_box_);
  QWidget::setTabOrder(keep_box_, keep_button);
  QWidget::setTabOrder(keep_button, cancel_lower);

  connect(delete_button, &QPushButton::clicked, this, &TForm9::DeleteMonth);
  connect(keep_button, &QPushButton::clicked, this, &TForm9::KeepOnlyMonth);
  connect(cancel_upper, &QPushButton::clicked, this, &QDialog::reject);
  connect(cancel_lower, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm9::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Shows that come from the window system, such as restoring a minimised window, keep the user's
  // values. Only show() from the program resets the boxes.
  if (event->spontaneous()) return;
  // A failure in the hook or in PresetsForMonth is shown, and focusing and centring still follow.
  RunGuarded(ui_, this, [&] {
    const MonthDeletionPresets presets = PresetsForMonth(week_strip_month());
    delete_box_->setValue(presets.delete_month);
    keep_box_->setValue(presets.keep_month);
  });
  delete_box_->setFocus();
  CenterOnScreen(this);
}

void TForm9::DeleteMonth() {
  RunGuarded(ui_, this, [&] {
    // Only the two hooks the dialog holds are filled in; the other MaintenanceViews members stay
    // empty.
    MaintenanceViews views;
    views.reload_views = reload_views;
    views.send_change = send_change;
    // Commits any text typed but not yet taken into the box, so value() is the month the user
    // sees.
    delete_box_->interpretText();
    const int month = delete_box_->value();
    // A No returns with nothing sent and the dialog still open.
    if (!ui_.Question(this,
                      QString::fromStdString(DeleteMonthQuestion(month)))) {
      return;
    }
    maintenance_.DeleteMonth(month, views);
    // This is reached only when the deletion returns normally. A throw skips accept, so the dialog
    // stays open after showing the error.
    accept();
  });
}

void TForm9::KeepOnlyMonth() {
  RunGuarded(ui_, this, [&] {
    MaintenanceViews views;
    views.reload_views = reload_views;
    views.send_change = send_change;
    keep_box_->interpretText();
    const int month = keep_box_->value();
    if (!ui_.Question(this,
                      QString::fromStdString(KeepOnlyMonthQuestion(month)))) {
      return;
    }
    maintenance_.KeepOnlyMonth(month, views);
    accept();
  });
}

}  // namespace velta
