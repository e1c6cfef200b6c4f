/*
 * Runs a save inside a try block and turns a thrown std::exception into a warning Yes/No question
 * whose answer decides whether the window closes; exceptions of other types pass through.
 */
#include "client/common/save_on_close.h"

#include <QString>
#include <exception>

namespace velta {

bool SavedOrDiscarded(PlatformUi& ui, QWidget* window, const char* question,
                      const std::function<void()>& save) {
  try {
    save();
    return true;
  } catch (const std::exception& e) {
    const QString text =
        QString::fromUtf8(e.what()) + "\n\n" + QString::fromUtf8(question);
    return ui.AskYesNo(window, MessageIcon::kWarning, {}, text);
  }
}

}  // namespace velta
