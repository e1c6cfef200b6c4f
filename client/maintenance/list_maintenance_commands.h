#ifndef VELTA_CLIENT_MAINTENANCE_LIST_MAINTENANCE_COMMANDS_H_
#define VELTA_CLIENT_MAINTENANCE_LIST_MAINTENANCE_COMMANDS_H_

#include <QPointer>
#include <QWidget>

#include "client/maintenance/list_maintenance.h"
#include "desktop/platform_ui.h"

namespace velta {

// MaintenancePrompts on the platform's message boxes and file dialogs,
// parented to `parent`.
class PlatformPrompts : public MaintenancePrompts {
 public:
  PlatformPrompts(PlatformUi& ui, QWidget* parent);

  bool Confirm(const std::string& question) override;
  void Inform(const std::string& message) override;
  std::optional<std::filesystem::path> ChooseFileToOpen(
      const ListFileChoice& choice) override;
  std::optional<std::filesystem::path> ChooseFileToSave(
      const ListFileChoice& choice) override;

 private:
  PlatformUi& ui_;
  QPointer<QWidget> parent_;
};

// The menu commands of list maintenance as the main window calls them:
// "ファイルを開く(&O)" OpenFile, "ファイルを保存(&S)" SaveFile, the hidden
// "ファイルソート(&F)" SortFile and "バックアップ作成(&B)" CreateBackup. Each
// runs inside the error guard: a failure is shown and the program goes on.
//
// The main window fills `views` with its three calendars before the first
// command. `maintenance` and `ui` must outlive this object.
class ListMaintenanceCommands {
 public:
  ListMaintenanceCommands(ListMaintenance& maintenance, PlatformUi& ui,
                          QWidget* parent);

  void OpenFile();
  void SaveFile();
  void SortFile();
  void CreateBackup();
  void RemoveUnreadableLines();

  MaintenanceViews views;

 private:
  template <typename Command>
  void Run(Command command);

  ListMaintenance& maintenance_;
  PlatformUi& ui_;
  QPointer<QWidget> parent_;
};

// A file system path for a file name that a dialog returned, and back.
std::filesystem::path PathFromQString(const QString& name);
QString QStringFromPath(const std::filesystem::path& path);

}  // namespace velta

#endif  // VELTA_CLIENT_MAINTENANCE_LIST_MAINTENANCE_COMMANDS_H_
