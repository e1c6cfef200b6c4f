#ifndef VELTA_DESKTOP_QT_PLATFORM_UI_H_
#define VELTA_DESKTOP_QT_PLATFORM_UI_H_

#include "desktop/platform_ui.h"

namespace velta {

// PlatformUi on QMessageBox and QFileDialog. Every box is modal and runs a
// nested event loop, so socket notifications go on being handled meanwhile.
class QtPlatformUi : public PlatformUi {
 public:
  void ShowMessage(QWidget* parent, MessageIcon icon, const QString& title,
                   const QString& text) override;
  bool AskYesNo(QWidget* parent, MessageIcon icon, const QString& title,
                const QString& text) override;
  std::optional<QString> GetOpenFileName(
      QWidget* parent, const FileDialogRequest& request) override;
  std::optional<QString> GetSaveFileName(
      QWidget* parent, const FileDialogRequest& request) override;
  std::optional<QString> GetExistingDirectory(
      QWidget* parent, const QString& caption,
      const QString& directory) override;
};

}  // namespace velta

#endif  // VELTA_DESKTOP_QT_PLATFORM_UI_H_
