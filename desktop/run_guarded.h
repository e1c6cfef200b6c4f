#ifndef VELTA_DESKTOP_RUN_GUARDED_H_
#define VELTA_DESKTOP_RUN_GUARDED_H_

#include <exception>
#include <utility>

#include "desktop/platform_ui.h"

namespace velta {

// Shows `what` (UTF-8, as every exception of this program carries it) in an
// error box titled with the application's display name. Never throws.
void ReportException(PlatformUi& ui, QWidget* parent,
                     const char* what) noexcept;

// The general error reporting of both programs: runs `handler`; an exception
// ends it, its message is shown in an error box, and the program goes on.
// Every event handler that can fail runs inside this guard, so no exception
// crosses a Qt frame. Returns true when the handler completed.
template <typename Handler>
bool RunGuarded(PlatformUi& ui, QWidget* parent, Handler&& handler) noexcept {
  try {
    std::forward<Handler>(handler)();
    return true;
  } catch (const std::exception& e) {
    ReportException(ui, parent, e.what());
  } catch (...) {
    ReportException(ui, parent, nullptr);
  }
  return false;
}

}  // namespace velta

#endif  // VELTA_DESKTOP_RUN_GUARDED_H_
