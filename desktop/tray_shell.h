#ifndef VELTA_DESKTOP_TRAY_SHELL_H_
#define VELTA_DESKTOP_TRAY_SHELL_H_

#include <QIcon>
#include <QPoint>
#include <QString>
#include <functional>

namespace velta {

// Mouse messages of a notification-area icon, numbered as the Windows shell
// numbers them.
enum TrayMouseMessage : int {
  kTrayMouseMove = 512,
  kTrayLButtonDown = 513,
  kTrayLButtonUp = 514,
  kTrayLButtonDblClk = 515,
  kTrayRButtonDown = 516,
  kTrayRButtonUp = 517,
  kTrayRButtonDblClk = 518,
  kTrayMButtonDown = 519,
  kTrayMButtonUp = 520,
  kTrayMButtonDblClk = 521,
};

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// A set of keys and buttons held down, as bit flags.
using TShiftState = unsigned;
enum TShiftStateFlag : TShiftState {
  ssShift = 1u << 0,
  ssAlt = 1u << 1,
  ssCtrl = 1u << 2,
  ssLeft = 1u << 3,
  ssRight = 1u << 4,
  ssMiddle = 1u << 5,
  ssDouble = 1u << 6,
};

// What the shell holds for one icon.
struct TrayRecord {
  int icon_id = 0;
  QIcon icon;
  QString tip;  // At most 63 characters; empty for no tooltip.
};

// One mouse action on the icon, with the cursor in screen coordinates and
// the keys and buttons down at that moment.
struct TrayNotification {
  int message = 0;  // A TrayMouseMessage.
  QPoint cursor;
  TShiftState shift = 0;
};

// The notification area, as TIconTray talks to it. Each call returns false
// when the shell refuses it.
class TrayShell {
 public:
  virtual ~TrayShell() = default;
  virtual bool Add(const TrayRecord& record) = 0;
  virtual bool Modify(const TrayRecord& record) = 0;
  virtual bool Delete(int icon_id) = 0;

  // Set by the owner of the shell; receives the icon's mouse actions.
  std::function<void(const TrayNotification&)> on_notification;
};

}  // namespace velta

#endif  // VELTA_DESKTOP_TRAY_SHELL_H_
