#ifndef VELTA_DESKTOP_TRAY_ICON_H_
#define VELTA_DESKTOP_TRAY_ICON_H_

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

#include "desktop/tray_shell.h"

class QWidget;

namespace velta {

// Raised when the shell refuses to add, change or remove the icon.
class EIconTrayError : public std::runtime_error {
 public:
  EIconTrayError() : std::runtime_error("Registration Error") {}
};

// One icon in the notification area: picture, tooltip, mouse events and a
// menu for each of the left and right buttons.
//
// Every property change goes through UpdateTray, which re-sends the whole
// record to the shell (adding the icon the first time it has a picture) and
// raises EIconTrayError when the shell refuses. The menu references are weak:
// a destroyed menu leaves the reference empty.
//
// Events take no sender; bind the object in the handler if needed. Handlers
// run inside the platform's signal: wrap work that can fail in RunGuarded.
class TIconTray {
 public:
  static constexpr int kMaxHintLength = 63;

  // An icon on the desktop's tray (QtTrayShell).
  TIconTray();
  // An icon on `shell`; tests pass a fake.
  explicit TIconTray(std::unique_ptr<TrayShell> shell);
  // Removes the icon from the shell; a refusal is ignored here.
  ~TIconTray();

  TIconTray(const TIconTray&) = delete;
  TIconTray& operator=(const TIconTray&) = delete;

  const QIcon& Icon() const { return icon_; }
  // Copies `icon` and updates the shell; a null icon removes the tray icon.
  void SetIcon(const QIcon& icon);

  // 1 for the first tray icon created in the program, 2 for the second, ...
  int IconId() const { return icon_id_; }

  bool HideMainForm() const { return hide_main_form_; }
  void SetHideMainForm(bool value) { hide_main_form_ = value; }

  // The tooltip, at most kMaxHintLength characters (a longer text is cut;
  // a character is never split). Setting the text it already holds does
  // nothing.
  const QString& Hint() const { return hint_; }
  void SetHint(const QString& hint);

  // Whether the tooltip is given to the shell; false gives an empty tip.
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool value);

  QMenu* RBtnPopupMenu() const { return rbtn_menu_.data(); }
  void SetRBtnPopupMenu(QMenu* menu) { rbtn_menu_ = menu; }
  QMenu* LBtnPopupMenu() const { return lbtn_menu_.data(); }
  void SetLBtnPopupMenu(QMenu* menu) { lbtn_menu_ = menu; }

  // Whether the shell currently holds the icon.
  bool IconShown() const { return icon_shown_; }

  // The step after the main window has been built and before it is shown.
  // With HideMainForm, `main_window` is put away as HideOrMinimize does (the
  // program then does not show it; without a tray it appears minimised).
  // Then the icon goes to the shell (UpdateTray(true)).
  void Loaded(QWidget* main_window);

  // The single path to the shell: adds or changes the icon (show) or removes
  // it. Show with a null icon counts as remove. Raises EIconTrayError when
  // the shell refuses; IconShown keeps its value then.
  void UpdateTray(bool show);

  // Handles one mouse action reported by the shell.
  void HandleNotification(const TrayNotification& notification);

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;
  std::function<void(TMouseButton, TShiftState, int x, int y)> OnMouseDown;
  std::function<void(TMouseButton, TShiftState, int x, int y)> OnMouseUp;
  std::function<void(TShiftState, int x, int y)> OnMouseMove;

 private:
  void MouseDown(TMouseButton button, TShiftState shift, QPoint at);
  void MouseUp(TMouseButton button, TShiftState shift, QPoint at);
  void PopupMenu(QMenu* menu, QPoint at);

  std::unique_ptr<TrayShell> shell_;
  QIcon icon_;
  int icon_id_;
  bool hide_main_form_ = false;
  QString hint_;
  QPointer<QMenu> rbtn_menu_;
  QPointer<QMenu> lbtn_menu_;
  bool show_hint_ = true;
  bool icon_shown_ = false;
};

// `text` cut to its first `max_chars` characters; a surrogate pair counts as
// one character and is never split.
QString FirstCharacters(const QString& text, int max_chars);

}  // namespace velta

#endif  // VELTA_DESKTOP_TRAY_ICON_H_
