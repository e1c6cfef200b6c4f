/*
 * Implements PlatformUi with modal QMessageBox and QFileDialog objects built on the stack and run
 * with exec. Message boxes map MessageIcon to Qt's icon and fall back to a title chosen by the
 * icon when the caller passes an empty one. Both file dialogs go through one helper, which returns
 * nullopt when the user cancels or nothing is selected.
 */
#include "desktop/qt_platform_ui.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

namespace velta {
namespace {

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation:
      return QMessageBox::Information;
    case MessageIcon::kWarning:
      return QMessageBox::Warning;
    case MessageIcon::kError:
      return QMessageBox::Critical;
    case MessageIcon::kQuestion:
      return QMessageBox::Question;
    // kNone, and any value the switch does not list, falls through to NoIcon.
    case MessageIcon::kNone:
      break;
  }
  return QMessageBox::NoIcon;
}

QString TitleOrDefault(MessageIcon icon, const QString& title) {
  return title.isEmpty() ? DefaultMessageTitle(icon) : title;
}

std::optional<QString> RunFileDialog(QWidget* parent,
                                     const FileDialogRequest& request,
                                     QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, request.caption, request.directory,
                     request.filter);
  dialog.setAcceptMode(mode);
  // Opening accepts only a file that already exists; saving accepts any name, a new one included.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                     : QFileDialog::AnyFile);
  if (!request.default_suffix.isEmpty()) {
    // Qt appends the suffix when the typed name has none; for example "plan" with suffix "lst"
    // becomes "plan.lst".
    dialog.setDefaultSuffix(request.default_suffix);
  }
  // exec runs a nested event loop until the dialog closes. Cancelling or closing the dialog gives
  // nullopt.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  // ExistingFile and AnyFile allow a single selection, so the first entry is the chosen file.
  return files.front();
}

}  // namespace

QString DefaultMessageTitle(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation:
      return QStringLiteral("情報");
    case MessageIcon::kWarning:
      return QStringLiteral("警告");
    case MessageIcon::kError:
      return QStringLiteral("エラー");
    case MessageIcon::kQuestion:
      return QStringLiteral("確認");
    // With no icon, the title is the application's display name.
    case MessageIcon::kNone:
      break;
  }
  return QGuiApplication::applicationDisplayName();
}

void QtPlatformUi::ShowMessage(QWidget* parent, MessageIcon icon,
                               const QString& title, const QString& text) {
  QMessageBox box(ToQtIcon(icon), TitleOrDefault(icon, title), text,
                  QMessageBox::Ok, parent);
  box.exec();
}

bool QtPlatformUi::AskYesNo(QWidget* parent, MessageIcon icon,
                            const QString& title, const QString& text) {
  QMessageBox box(ToQtIcon(icon), TitleOrDefault(icon, title), text,
                  QMessageBox::Yes | QMessageBox::No, parent);
  // Escape or closing the box counts as No, so the function returns false.
  box.setEscapeButton(QMessageBox::No);
  return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtPlatformUi::GetOpenFileName(
    QWidget* parent, const FileDialogRequest& request) {
  return RunFileDialog(parent, request, QFileDialog::AcceptOpen);
}

std::optional<QString> QtPlatformUi::GetSaveFileName(
    QWidget* parent, const FileDialogRequest& request) {
  return RunFileDialog(parent, request, QFileDialog::AcceptSave);
}

std::optional<QString> QtPlatformUi::GetExistingDirectory(
    QWidget* parent, const QString& caption, const QString& directory) {
  const QString chosen =
      QFileDialog::getExistingDirectory(parent, caption, directory);
  // Qt returns an empty string when the dialog is cancelled, and that is mapped to nullopt.
  if (chosen.isEmpty()) return std::nullopt;
  return chosen;
}

}  // namespace velta
