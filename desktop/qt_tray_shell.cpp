/*
 * Maps the program's tray calls onto a single QSystemTrayIcon that is created on the first Add.
 * Each activation signal becomes a press message and a release message, passed to on_notification
 * with the cursor position and the current key and mouse button state.
 */
#include "desktop/qt_tray_shell.h"

#include <QCursor>
#include <QGuiApplication>
#include <QtDebug>
#include <exception>

namespace velta {
namespace {

TShiftState CurrentShiftState() {
  // Bits are OR-ed together; for example, Shift and Ctrl held with the left button pressed give
  // ssShift|ssCtrl|ssLeft.
  TShiftState shift = 0;
  const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
  if (keys & Qt::ShiftModifier) shift |= ssShift;
  if (keys & Qt::AltModifier) shift |= ssAlt;
  if (keys & Qt::ControlModifier) shift |= ssCtrl;
  const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

}  // namespace

QtTrayShell::QtTrayShell() = default;
QtTrayShell::~QtTrayShell() = default;

bool QtTrayShell::Add(const TrayRecord& record) {
  // A record without a picture creates no icon; Modify refuses the same case.
  if (record.icon.isNull()) return false;
  if (!icon_) {
    icon_ = std::make_unique<QSystemTrayIcon>();
    // The icon is the connection's context, so the connection ends when icon_ is destroyed along
    // with the shell.
    QObject::connect(
        icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
        [this](QSystemTrayIcon::ActivationReason reason) { Deliver(reason); });
  }
  icon_->setIcon(record.icon);
  icon_->setToolTip(record.tip);
  // A later Add reuses the same icon, updating it and showing it again.
  icon_->show();
  return true;
}

bool QtTrayShell::Modify(const TrayRecord& record) {
  if (!icon_ || record.icon.isNull()) return false;
  icon_->setIcon(record.icon);
  icon_->setToolTip(record.tip);
  return true;
}

// There is only one icon, so the id is ignored. The icon is hidden but kept, so Modify still works
// and a later Add shows it again.
bool QtTrayShell::Delete(int /*icon_id*/) {
  if (icon_) icon_->hide();
  return true;
}

void QtTrayShell::Deliver(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      Notify(kTrayLButtonDown);
      Notify(kTrayLButtonUp);
      break;
    case QSystemTrayIcon::DoubleClick:
      Notify(kTrayLButtonDblClk);
      Notify(kTrayLButtonUp);
      break;
    case QSystemTrayIcon::Context:
      Notify(kTrayRButtonDown);
      Notify(kTrayRButtonUp);
      break;
    case QSystemTrayIcon::MiddleClick:
      Notify(kTrayMButtonDown);
      Notify(kTrayMButtonUp);
      break;
    case QSystemTrayIcon::Unknown:
      break;
  }
}

void QtTrayShell::Notify(int message) {
  // Nothing happens when no handler is set.
  if (!on_notification) return;
  // This runs inside a Qt signal: nothing may be thrown past it. Handlers
  // report their own failures (RunGuarded); this is the last stop.
  try {
    // The cursor position and keys are read when the signal is handled, so they reflect the state
    // at that moment rather than at the click.
    on_notification({message, QCursor::pos(), CurrentShiftState()});
  } catch (const std::exception& e) {
    qWarning("tray icon handler failed: %s", e.what());
  } catch (...) {
    qWarning("tray icon handler failed");
  }
}

}  // namespace velta
