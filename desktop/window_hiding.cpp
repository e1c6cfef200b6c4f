/*
 * Hides a window into the tray, or minimises it when there is no tray, and brings it back shown,
 * raised and focused.
 */
#include "desktop/window_hiding.h"

#include <QSystemTrayIcon>
#include <QWidget>

namespace velta {

void HideOrMinimize(QWidget* window) {
  HideOrMinimize(window, QSystemTrayIcon::isSystemTrayAvailable());
}

void HideOrMinimize(QWidget* window, bool tray_available) {
  if (window == nullptr) return;
  if (tray_available) {
    window->hide();
  } else {
    window->showMinimized();
  }
}

void ShowAndRaise(QWidget* window) {
  if (window == nullptr) return;
  // show() alone leaves a minimised window minimised, so it is restored with showNormal.
  if (window->isMinimized()) {
    window->showNormal();
  } else {
    window->show();
  }
  window->raise();
  window->activateWindow();
}

}  // namespace velta
