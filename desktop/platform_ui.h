#ifndef VELTA_DESKTOP_PLATFORM_UI_H_
#define VELTA_DESKTOP_PLATFORM_UI_H_

#include <QString>
#include <optional>

class QWidget;

namespace velta {

// The icon of a message box; it also chooses the default title.
enum class MessageIcon { kNone, kInformation, kWarning, kError, kQuestion };

// What a file dialog shows. `filter` uses Qt's syntax, for example
// "予定表ファイル (velta.lst)"; `default_suffix` is appended by save dialogs
// to a name typed without one ("lst", no dot).
struct FileDialogRequest {
  QString caption;
  QString directory;
  QString filter;
  QString default_suffix;
};

// Message boxes and file dialogs, the only modal platform windows that the
// programs open. Windows ask through this interface so that a test can script
// the answers (FakePlatformUi) instead of blocking on a real modal box.
//
// An empty title stands for the default title of the icon: "情報", "警告",
// "エラー", "確認", or the application's display name for kNone.
class PlatformUi {
 public:
  virtual ~PlatformUi() = default;

  // A modal box with one OK button.
  virtual void ShowMessage(QWidget* parent, MessageIcon icon,
                           const QString& title, const QString& text) = 0;
  // A modal box with the buttons Yes and No; true only for Yes. Closing the
  // box by any other means counts as No.
  virtual bool AskYesNo(QWidget* parent, MessageIcon icon, const QString& title,
                        const QString& text) = 0;
  // The chosen file as an absolute path, or nothing when cancelled.
  virtual std::optional<QString> GetOpenFileName(
      QWidget* parent, const FileDialogRequest& request) = 0;
  virtual std::optional<QString> GetSaveFileName(
      QWidget* parent, const FileDialogRequest& request) = 0;
  // The chosen folder, or nothing when cancelled.
  virtual std::optional<QString> GetExistingDirectory(
      QWidget* parent, const QString& caption, const QString& directory) = 0;

  void Information(QWidget* parent, const QString& text,
                   const QString& title = {}) {
    ShowMessage(parent, MessageIcon::kInformation, title, text);
  }
  void Warning(QWidget* parent, const QString& text,
               const QString& title = {}) {
    ShowMessage(parent, MessageIcon::kWarning, title, text);
  }
  void Error(QWidget* parent, const QString& text, const QString& title = {}) {
    ShowMessage(parent, MessageIcon::kError, title, text);
  }
  // A confirmation with Yes and No; true only for Yes.
  bool Question(QWidget* parent, const QString& text,
                const QString& title = {}) {
    return AskYesNo(parent, MessageIcon::kQuestion, title, text);
  }
};

// The title shown for `icon` when the caller gives none.
QString DefaultMessageTitle(MessageIcon icon);

}  // namespace velta

#endif  // VELTA_DESKTOP_PLATFORM_UI_H_
