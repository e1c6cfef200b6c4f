#ifndef VELTA_DESKTOP_TRAY_SHOW_COMMAND_H_
#define VELTA_DESKTOP_TRAY_SHOW_COMMAND_H_

#include <QMenu>
#include <functional>

#include "desktop/tray_icon.h"

namespace velta {

inline constexpr char kTrayShowCaption[] = "表示";

// Makes a window reachable from its tray icon on every desktop: a single
// click (the only click that trays of the StatusNotifier kind report), a
// double click and the item "表示", placed first in `menu`, all run `show`.
// `menu` may be null (no menu); it must outlive the tray's use of it.
void AddTrayShowCommand(TIconTray& tray, QMenu* menu,
                        std::function<void()> show);

}  // namespace velta

#endif  // VELTA_DESKTOP_TRAY_SHOW_COMMAND_H_
