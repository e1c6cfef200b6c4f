/*
 * Adapts list maintenance to the desktop. PlatformPrompts turns the MaintenancePrompts
 * confirmations, messages and file choices into PlatformUi message boxes and file dialogs.
 * ListMaintenanceCommands calls each ListMaintenance operation inside RunGuarded, with a fresh
 * PlatformPrompts and the public `views` that the main window filled in. Paths cross between
 * QString and std::filesystem::path through QFile::encodeName and QFile::decodeName, so both
 * directions use the same local file name encoding.
 */
#include "client/maintenance/list_maintenance_commands.h"

#include <QFile>

#include "desktop/run_guarded.h"

namespace velta {
namespace {

FileDialogRequest Request(const QString& caption,
                          const ListFileChoice& choice) {
  // Only the caption differs between the open and save dialogs. The directory goes through
  // QStringFromPath, and the filter and suffix are read as UTF-8.
  return {caption, QStringFromPath(choice.directory),
          QString::fromUtf8(choice.filter),
          QString::fromUtf8(choice.default_suffix)};
}

std::optional<std::filesystem::path> ToPath(
    const std::optional<QString>& chosen) {
  // A dialog that returned nothing and one that returned an empty name both become nullopt, so
  // ListMaintenance sees a single "cancelled" case.
  if (!chosen || chosen->isEmpty()) return std::nullopt;
  return PathFromQString(*chosen);
}

}  // namespace

std::filesystem::path PathFromQString(const QString& name) {
  // The QString becomes local 8-bit bytes first, and the path is built from those bytes rather
  // than from UTF-16.
  return std::filesystem::path(QFile::encodeName(name).toStdString());
}

QString QStringFromPath(const std::filesystem::path& path) {
  return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

PlatformPrompts::PlatformPrompts(PlatformUi& ui, QWidget* parent)
    : ui_(ui), parent_(parent) {}

bool PlatformPrompts::Confirm(const std::string& question) {
  return ui_.Question(parent_, QString::fromStdString(question));
}

void PlatformPrompts::Inform(const std::string& message) {
  ui_.ShowMessage(parent_, MessageIcon::kNone, {},
                  QString::fromStdString(message));
}

std::optional<std::filesystem::path> PlatformPrompts::ChooseFileToOpen(
    const ListFileChoice& choice) {
  return ToPath(ui_.GetOpenFileName(
      parent_, Request(QStringLiteral("ファイルを開く"), choice)));
}

std::optional<std::filesystem::path> PlatformPrompts::ChooseFileToSave(
    const ListFileChoice& choice) {
  return ToPath(ui_.GetSaveFileName(
      parent_, Request(QStringLiteral("名前を付けて保存"), choice)));
}

ListMaintenanceCommands::ListMaintenanceCommands(ListMaintenance& maintenance,
                                                 PlatformUi& ui,
                                                 QWidget* parent)
    : maintenance_(maintenance), ui_(ui), parent_(parent) {}

// Command is a pointer to a ListMaintenance member that takes the prompts and the views, so every
// menu command shares this one guarded path.
template <typename Command>
void ListMaintenanceCommands::Run(Command command) {
  // Each run builds its own PlatformPrompts for the same ui_ and parent_. If the operation throws,
  // RunGuarded shows the error and the command simply ends.
  RunGuarded(ui_, parent_, [&] {
    PlatformPrompts prompts(ui_, parent_);
    (maintenance_.*command)(prompts, views);
  });
}

void ListMaintenanceCommands::OpenFile() {
  Run(&ListMaintenance::OpenListFile);
}

void ListMaintenanceCommands::SaveFile() {
  Run(&ListMaintenance::SaveListFile);
}

void ListMaintenanceCommands::SortFile() { Run(&ListMaintenance::Sort); }

void ListMaintenanceCommands::CreateBackup() {
  Run(&ListMaintenance::CreateBackup);
}

void ListMaintenanceCommands::RemoveUnreadableLines() {
  Run(&ListMaintenance::RemoveUnreadableLines);
}

}  // namespace velta
