/*
 * Keeps one notification-area icon in step with the TrayShell it owns, and turns the shell's mouse
 * messages into the icon's callbacks and menu pop-ups. SetIcon, SetHint, SetShowHint and Loaded
 * each end in UpdateTray, which picks Add, Modify or Delete according to whether the shell already
 * holds the icon. The shell's notifications come back through the handler set in the constructor
 * into HandleNotification.
 */
#include "desktop/tray_icon.h"

#include <QWidget>
#include <utility>

#include "desktop/qt_tray_shell.h"
#include "desktop/window_hiding.h"

namespace velta {
namespace {

// Program-wide: the next icon gets the next number, and numbers are never
// reused. GUI thread only.
int last_icon_id = 0;

}  // namespace

// Counts characters, not UTF-16 units: "ab" followed by one surrogate pair has size 4, and with
// max_chars 3 the loop ends at i = 4, so the whole text is kept.
QString FirstCharacters(const QString& text, int max_chars) {
  int chars = 0;
  qsizetype i = 0;
  while (i < text.size() && chars < max_chars) {
    // A high surrogate with no low surrogate after it counts as a character of its own.
    const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() &&
                      text[i + 1].isLowSurrogate();
    i += pair ? 2 : 1;
    ++chars;
  }
  return text.left(i);
}

TIconTray::TIconTray() : TIconTray(std::make_unique<QtTrayShell>()) {}

TIconTray::TIconTray(std::unique_ptr<TrayShell> shell)
    : shell_(std::move(shell)), icon_id_(++last_icon_id) {
  shell_->on_notification = [this](const TrayNotification& n) {
    HandleNotification(n);
  };
}

TIconTray::~TIconTray() {
  // The handler is cleared first, so the shell holds no handler pointing at this object while the
  // object is torn down.
  shell_->on_notification = nullptr;
  try {
    UpdateTray(false);
  } catch (const EIconTrayError&) {
    // A destructor cannot report; the shell drops the icon with the process.
  }
}

void TIconTray::SetIcon(const QIcon& icon) {
  icon_ = icon;
  UpdateTray(true);
}

void TIconTray::SetHint(const QString& hint) {
  const QString cut = FirstCharacters(hint, kMaxHintLength);
  // The comparison is made after cutting, so a longer text whose first 63 characters equal the
  // current hint sends nothing.
  if (cut == hint_) return;
  hint_ = cut;
  UpdateTray(true);
}

void TIconTray::SetShowHint(bool value) {
  if (value == show_hint_) return;
  show_hint_ = value;
  UpdateTray(true);
}

void TIconTray::Loaded(QWidget* main_window) {
  if (hide_main_form_) HideOrMinimize(main_window);
  UpdateTray(true);
}

void TIconTray::UpdateTray(bool show) {
  // Without a picture there is nothing to show, so a show request becomes a removal.
  if (show && icon_.isNull()) show = false;
  bool ok = true;
  if (show) {
    const TrayRecord record{icon_id_, icon_, show_hint_ ? hint_ : QString()};
    ok = icon_shown_ ? shell_->Modify(record) : shell_->Add(record);
  } else if (icon_shown_) {
    ok = shell_->Delete(icon_id_);
  }
  // The exception is raised before icon_shown_ is written, so a refused call leaves it unchanged
  // and the next update tries Add again.
  if (!ok) throw EIconTrayError();
  icon_shown_ = show;
}

void TIconTray::HandleNotification(const TrayNotification& n) {
  const TShiftState shift = n.shift;
  const QPoint at = n.cursor;
  switch (n.message) {
    case kTrayMouseMove:
      if (OnMouseMove) OnMouseMove(shift, at.x(), at.y());
      break;
    case kTrayLButtonDown:
      MouseDown(mbLeft, shift, at);
      break;
    // OnClick fires before MouseUp and before the menu opens.
    case kTrayLButtonUp:
      if (OnClick) OnClick();
      MouseUp(mbLeft, shift, at);
      PopupMenu(lbtn_menu_.data(), at);
      break;
    case kTrayLButtonDblClk:
      if (OnDblClick) OnDblClick();
      // ssDouble is added to the caller's shift state, and a double click is reported as a press,
      // not a release.
      MouseDown(mbLeft, shift | ssDouble, at);
      break;
    case kTrayRButtonDown:
      MouseDown(mbRight, shift, at);
      break;
    case kTrayRButtonUp:
      MouseUp(mbRight, shift, at);
      PopupMenu(rbtn_menu_.data(), at);
      break;
    case kTrayRButtonDblClk:
      MouseDown(mbRight, shift | ssDouble, at);
      break;
    case kTrayMButtonDown:
      MouseDown(mbMiddle, shift, at);
      break;
    case kTrayMButtonUp:
      MouseUp(mbMiddle, shift, at);
      break;
    case kTrayMButtonDblClk:
      MouseDown(mbMiddle, shift | ssDouble, at);
      break;
    default:
      break;
  }
}

void TIconTray::MouseDown(TMouseButton button, TShiftState shift, QPoint at) {
  if (OnMouseDown) OnMouseDown(button, shift, at.x(), at.y());
}

void TIconTray::MouseUp(TMouseButton button, TShiftState shift, QPoint at) {
  if (OnMouseUp) OnMouseUp(button, shift, at.x(), at.y());
}

void TIconTray::PopupMenu(QMenu* menu, QPoint at) {
  if (menu == nullptr) return;
  // A window still holding the mouse would swallow the menu's clicks.
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  menu->popup(at);
}

}  // namespace velta
