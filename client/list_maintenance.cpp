/*
 * Carries out the list's maintenance commands on the folder's list and backup files through a
 * FileSystem. Where a command calls Confirm or a file chooser, a No or a cancel returns before any
 * file is touched. After the file work, each command tells the views through MaintenanceViews
 * callbacks to reload or show what changed. DeleteMonth and KeepOnlyMonth check the month before
 * touching anything.
 */
#include "client/list_maintenance.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "schedule/file_names.h"
#include "schedule/list_sort.h"

namespace velta {
namespace {

// A month outside 1..12, such as 0 or 13, throws before any file is read or written.
void CheckMonth(int month) {
  if (month < 1 || month > 12) {
    throw std::invalid_argument("月は 1 から 12 で指定してください");
  }
}

}  // namespace

ListMaintenance::ListMaintenance(std::filesystem::path folder,
                                 FileSystem& file_system)
    : folder_(std::move(folder)), file_system_(file_system) {}

std::filesystem::path ListMaintenance::ListPath() const {
  return folder_ / kListFileName;
}

std::filesystem::path ListMaintenance::BackupPath() const {
  return folder_ / kBackupFileName;
}

void ListMaintenance::Sort(MaintenancePrompts& prompts,
                           const MaintenanceViews& views) {
  if (!prompts.Confirm(kSortQuestion)) return;
  SortListFile(ListPath(), file_system_);
  views.reload_week_strip();
}

void ListMaintenance::CreateBackup(MaintenancePrompts& prompts,
                                   const MaintenanceViews& views) {
  if (!prompts.Confirm(kBackupQuestion)) return;
  // The backup holds the week strip's lines at hand, not a copy of the list file.
  SaveLines(BackupPath(), views.week_strip_lines(), file_system_);
  prompts.Inform(kBackupCreatedMessage);
}

void ListMaintenance::OpenListFile(MaintenancePrompts& prompts,
                                   const MaintenanceViews& views) {
  if (!prompts.Confirm(kOpenQuestion)) return;
  const std::optional<std::filesystem::path> chosen =
      prompts.ChooseFileToOpen({kOpenListFilter, kListSuffix, folder_});
  if (!chosen) return;
  const LineList lines = LoadLines(*chosen, file_system_);
  // The opened file is only shown; the list file itself is not written.
  views.show_lines(lines);
}

void ListMaintenance::SaveListFile(MaintenancePrompts& prompts,
                                   const MaintenanceViews& views) {
  const std::optional<std::filesystem::path> chosen =
      prompts.ChooseFileToSave({kSaveListFilter, kListSuffix, folder_});
  if (!chosen) return;
  SaveLines(*chosen, views.week_strip_lines(), file_system_);
}

void ListMaintenance::DeleteMonth(int month, const MaintenanceViews& views) {
  CheckMonth(month);
  // The name is qualified so that the free function is called, not this member of the same name.
  velta::DeleteMonth(ListPath(), month, file_system_);
  views.reload_views();
}

void ListMaintenance::KeepOnlyMonth(int month, const MaintenanceViews& views) {
  CheckMonth(month);
  velta::KeepOnlyMonth(ListPath(), month, file_system_);
  views.reload_views();
}

// Clamps first, then pairs the month before with the month. For example, 1 gives {12, 1}, 5 gives
// {4, 5}, and 0 clamps to 1 and also gives {12, 1}.
MonthDeletionPresets PresetsForMonth(int week_strip_month) {
  const int month = std::clamp(week_strip_month, 1, 12);
  return {month == 1 ? 12 : month - 1, month};
}

}  // namespace velta
