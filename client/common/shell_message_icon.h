#ifndef VELTA_CLIENT_COMMON_SHELL_MESSAGE_ICON_H_
#define VELTA_CLIENT_COMMON_SHELL_MESSAGE_ICON_H_

#include "client/common/main_window_shell.h"
#include "desktop/platform_ui.h"

namespace velta {

// The message-box icon that shows a box of the logic's kind.
inline MessageIcon IconOf(ShellMessage kind) {
  switch (kind) {
    case ShellMessage::kInformation:
      return MessageIcon::kInformation;
    case ShellMessage::kWarning:
      return MessageIcon::kWarning;
    case ShellMessage::kQuestionOk:
      return MessageIcon::kQuestion;
    case ShellMessage::kError:
      return MessageIcon::kError;
    case ShellMessage::kPlain:
      break;
  }
  return MessageIcon::kNone;
}

}  // namespace velta

#endif  // VELTA_CLIENT_COMMON_SHELL_MESSAGE_ICON_H_
