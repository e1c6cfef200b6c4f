/*
 * Runs one show callback from the tray's click, its double click and a new first menu item.
 */
#include "desktop/tray_show_command.h"

#include <QAction>
#include <utility>

namespace velta {

void AddTrayShowCommand(TIconTray& tray, QMenu* menu,
                        std::function<void()> show) {
  tray.OnClick = show;
  tray.OnDblClick = show;
  if (menu == nullptr) return;
  auto* action = new QAction(QString::fromUtf8(kTrayShowCaption), menu);
  // Moving show here is safe because both tray handlers already hold their own copies.
  QObject::connect(action, &QAction::triggered, menu,
                   [show = std::move(show)] { show(); });
  // Without an earlier first item the new one stands alone; otherwise a separator goes between it
  // and the old first item.
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions()[0];
  menu->insertAction(first, action);
  if (first != nullptr) menu->insertSeparator(first);
}

}  // namespace velta
