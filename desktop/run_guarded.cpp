#include "desktop/run_guarded.h"

#include <QGuiApplication>

namespace velta {

void ReportException(PlatformUi& ui, QWidget* parent,
                     const char* what) noexcept {
  try {
    const QString text = what != nullptr
                             ? QString::fromUtf8(what)
                             : QStringLiteral("予期しないエラーが発生しました");
    ui.ShowMessage(parent, MessageIcon::kError,
                   QGuiApplication::applicationDisplayName(), text);
  } catch (...) {
    // Nothing is left to report with; the program goes on.
  }
}

}  // namespace velta
