/*
 * A test double for the platform dialogs. Each call first records what would have been shown,
 * through Record, which also fires on_shown. It then takes its answer from the front of a scripted
 * queue. Yes/no questions use yes_no_answers. Open, save and folder dialogs share file_answers, so
 * a test must queue their answers in the order the dialogs appear.
 */
#include "desktop/fake_platform_ui.h"

#include <utility>

namespace velta {

void FakePlatformUi::Record(Shown shown_item) {
  shown.push_back(std::move(shown_item));
  // The callback runs after the push, so it sees the item already in shown, and any box it opens
  // is recorded after this one.
  if (on_shown) on_shown(shown.back());
}

std::optional<QString> FakePlatformUi::NextFileAnswer() {
  if (file_answers.empty()) {
    ++unscripted;
    return std::nullopt;
  }
  // A queued nullopt is a scripted Cancel and does not count as unscripted; only an empty queue
  // does.
  std::optional<QString> answer = std::move(file_answers.front());
  file_answers.pop_front();
  return answer;
}

void FakePlatformUi::ShowMessage(QWidget* parent, MessageIcon icon,
                                 const QString& title, const QString& text) {
  Record({Kind::kMessage, icon, title, text, {}, parent});
}

bool FakePlatformUi::AskYesNo(QWidget* parent, MessageIcon icon,
                              const QString& title, const QString& text) {
  Record({Kind::kQuestion, icon, title, text, {}, parent});
  if (yes_no_answers.empty()) {
    ++unscripted;
    return false;
  }
  const bool answer = yes_no_answers.front();
  yes_no_answers.pop_front();
  return answer;
}

std::optional<QString> FakePlatformUi::GetOpenFileName(
    QWidget* parent, const FileDialogRequest& request) {
  Record({Kind::kOpenFile,
          MessageIcon::kNone,
          {},
          request.caption,
          request,
          parent});
  return NextFileAnswer();
}

std::optional<QString> FakePlatformUi::GetSaveFileName(
    QWidget* parent, const FileDialogRequest& request) {
  Record({Kind::kSaveFile,
          MessageIcon::kNone,
          {},
          request.caption,
          request,
          parent});
  return NextFileAnswer();
}

std::optional<QString> FakePlatformUi::GetExistingDirectory(
    QWidget* parent, const QString& caption, const QString& directory) {
  // A folder dialog has no request of its own, so one is built from the caption and starting
  // folder, with no filter or suffix.
  Record({Kind::kDirectory,
          MessageIcon::kNone,
          {},
          caption,
          {caption, directory, {}, {}},
          parent});
  return NextFileAnswer();
}

std::vector<QString> FakePlatformUi::Texts() const {
  std::vector<QString> texts;
  texts.reserve(shown.size());
  for (const Shown& s : shown) texts.push_back(s.text);
  return texts;
}

}  // namespace velta
