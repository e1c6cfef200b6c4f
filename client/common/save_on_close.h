// The closing frame of the windows that save what they hold when they close
// (by their button, the close box or Escape): 修正画面, ユーザー追加 and
// 詳細予定入力.
#ifndef VELTA_CLIENT_COMMON_SAVE_ON_CLOSE_H_
#define VELTA_CLIENT_COMMON_SAVE_ON_CLOSE_H_

#include <functional>

#include "desktop/platform_ui.h"

class QWidget;

namespace velta {

// Runs `save` and returns whether `window` may close. When `save` throws, the
// user is asked `question` (UTF-8) below the failure's text: Yes closes
// without saving, No keeps the window open with its contents.
bool SavedOrDiscarded(PlatformUi& ui, QWidget* window, const char* question,
                      const std::function<void()>& save);

}  // namespace velta

#endif  // VELTA_CLIENT_COMMON_SAVE_ON_CLOSE_H_
