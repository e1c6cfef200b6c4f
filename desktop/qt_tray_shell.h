#ifndef VELTA_DESKTOP_QT_TRAY_SHELL_H_
#define VELTA_DESKTOP_QT_TRAY_SHELL_H_

#include <QSystemTrayIcon>
#include <memory>

#include "desktop/tray_shell.h"

namespace velta {

// TrayShell on QSystemTrayIcon.
//
// Qt reports far less than the Windows shell did: one "activated" signal for
// a left click, a left double click, a right click (context) and a middle
// click, and nothing for mouse moves or separate presses and releases. Each
// activation is delivered as the press and release the Windows shell would
// have sent (a left double click as double click then release), with the
// cursor from QCursor::pos() and the keys from the application's state.
// Programs that refreshed their hint on mouse moves set it whenever the
// text changes instead.
//
// Qt gives no failure for a tray call; the only refusal is an icon record
// without a picture.
class QtTrayShell : public TrayShell {
 public:
  QtTrayShell();
  ~QtTrayShell() override;

  bool Add(const TrayRecord& record) override;
  bool Modify(const TrayRecord& record) override;
  bool Delete(int icon_id) override;

  // Delivers `reason` as the messages described above.
  void Deliver(QSystemTrayIcon::ActivationReason reason);

 private:
  void Notify(int message);

  // Created on the first Add, because QSystemTrayIcon needs the application.
  std::unique_ptr<QSystemTrayIcon> icon_;
};

}  // namespace velta

#endif  // VELTA_DESKTOP_QT_TRAY_SHELL_H_
