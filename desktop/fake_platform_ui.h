#ifndef VELTA_DESKTOP_FAKE_PLATFORM_UI_H_
#define VELTA_DESKTOP_FAKE_PLATFORM_UI_H_

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/platform_ui.h"

namespace velta {

// PlatformUi for tests: records every box and dialog that would have been
// shown and answers from scripted queues instead of blocking.
//
// An unscripted question is answered No and an unscripted file dialog is
// cancelled; both count in `unscripted`, so a test can assert that nothing
// unexpected was asked.
class FakePlatformUi : public PlatformUi {
 public:
  enum class Kind { kMessage, kQuestion, kOpenFile, kSaveFile, kDirectory };

  struct Shown {
    Kind kind = Kind::kMessage;
    MessageIcon icon = MessageIcon::kNone;
    QString title;  // As given by the caller; empty means the default.
    QString text;   // Message text, or the caption of a file dialog.
    FileDialogRequest request;  // File and folder dialogs only.
    QWidget* parent = nullptr;
  };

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

  // The texts of every box and the captions of every dialog, in order.
  std::vector<QString> Texts() const;

  std::vector<Shown> shown;
  std::deque<bool> yes_no_answers;
  // Answers for the open, save and folder dialogs, shared in order; nullopt
  // stands for Cancel.
  std::deque<std::optional<QString>> file_answers;
  int unscripted = 0;
  // Called after recording each box or dialog, while it would be open; lets a
  // test act "during" a modal box.
  std::function<void(const Shown&)> on_shown;

 private:
  void Record(Shown shown_item);
  std::optional<QString> NextFileAnswer();
};

}  // namespace velta

#endif  // VELTA_DESKTOP_FAKE_PLATFORM_UI_H_
