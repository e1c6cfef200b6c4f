#ifndef VELTA_DESKTOP_WINDOW_HIDING_H_
#define VELTA_DESKTOP_WINDOW_HIDING_H_

class QWidget;

namespace velta {

// Puts `window` away behind the tray icon: hides it when a system tray is
// available, and minimises it otherwise, so a window can never vanish into a
// tray that is not there (a plain GNOME desktop has none). The question is
// asked again at every call, so once a tray appears later, windows hide into
// it again. Both programs use this wherever a window would hide itself.
void HideOrMinimize(QWidget* window);

// The same with the tray's availability given; `window` may be null.
void HideOrMinimize(QWidget* window, bool tray_available);

// Brings `window` back from the tray or the task bar: shows it (restoring a
// minimised window), raises it and asks for the focus.
void ShowAndRaise(QWidget* window);

}  // namespace velta

#endif  // VELTA_DESKTOP_WINDOW_HIDING_H_
