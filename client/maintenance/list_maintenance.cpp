/*
 * Implements the list-wide maintenance commands and the confirmation texts that name what they
 * affect. Each command that changes the list loads velta.lst, builds the resulting whole list, and
 * passes it to SaveProposal, which writes velta.tmp unless WritesProposal declines. It then hands
 * a ListChange tagged with a road code, together with the lines as they were before, to
 * views.send_change. A No or a cancelled file choice returns before any file is written or any
 * change is sent.
 */
#include "client/maintenance/list_maintenance.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "client/common/malformed_lines.h"
#include "schedule/change_history.h"
#include "schedule/file_names.h"
#include "schedule/list_sort.h"

namespace velta {
namespace {

// Called first in both month commands, so a bad month throws before velta.lst is even read.
void CheckMonth(int month) {
  if (month < 1 || month > 12) {
    throw std::invalid_argument("月は 1 から 12 で指定してください");
  }
}

}  // namespace

// The month is written in decimal ahead of the text, so 9 gives a question starting "9月分".
std::string DeleteMonthQuestion(int month) {
  return std::to_string(month) +
         "月分の予定をすべて削除します。全員の予定表から消えます。"
         "よろしいですか？";
}

std::string KeepOnlyMonthQuestion(int month) {
  return std::to_string(month) +
         "月分の予定だけを残し、ほかの月の予定をすべて削除します。"
         "全員の予定表から消えます。よろしいですか？";
}

std::string ReplaceListQuestion(const std::string& file) {
  return "全員の予定表を「" + file +
         "」の内容で置き換えます。いまの予定はすべてこのファイルの内容に"
         "変わります。よろしいですか？";
}

// Runs the same FindMalformedLines scan as the command, so the question lists exactly the lines
// that would be removed.
std::string RemoveUnreadableLinesQuestion(const LineList& list) {
  return DescribeMalformedLines(FindMalformedLines(list)) +
         "\n\nこれらの行を予定表から削除しますか？";
}

ListMaintenance::ListMaintenance(std::filesystem::path folder,
                                 FileSystem& file_system)
    : folder_(std::move(folder)), file_system_(file_system) {}

std::filesystem::path ListMaintenance::ListPath() const {
  return folder_ / kListFileName;
}

// When WritesProposal is unbound the proposal is always written; when bound and returning false it
// is skipped. Either way the caller still sends the change.
void ListMaintenance::SaveProposal(const LineList& lines) {
  if (!WritesProposal || WritesProposal()) {
    SaveLines(ProposedListPath(), lines, file_system_);
  }
}

std::filesystem::path ListMaintenance::ProposedListPath() const {
  return folder_ / kProposedListFileName;
}

std::filesystem::path ListMaintenance::BackupPath() const {
  return folder_ / kBackupFileName;
}

// The change carries only the sort road and no steps. Its `before` is the unsorted list read from
// the file, while the sorted copy goes only into the proposal.
void ListMaintenance::Sort(MaintenancePrompts& prompts,
                           const MaintenanceViews& views) {
  if (!prompts.Confirm(kSortQuestion)) return;
  const LineList lines = LoadLines(ListPath(), file_system_);
  ListCollator collator;
  SaveProposal(SortListLines(lines, collator));
  ListChange sort;
  sort.road = std::string(kRoadSort.code);
  views.send_change(sort, lines);
}

// Backs up the week strip's lines, not velta.lst, so a list just opened from a file is what the
// backup holds.
void ListMaintenance::CreateBackup(MaintenancePrompts& prompts,
                                   const MaintenanceViews& views) {
  if (!prompts.Confirm(kBackupQuestion)) return;
  SaveLines(BackupPath(), views.week_strip_lines(), file_system_);
  prompts.Inform(kBackupCreatedMessage);
}

// The chosen file is loaded before the second question, so a read failure throws before anything
// is asked or changed.
void ListMaintenance::OpenListFile(MaintenancePrompts& prompts,
                                   const MaintenanceViews& views) {
  if (!prompts.Confirm(kOpenQuestion)) return;
  const std::optional<std::filesystem::path> chosen =
      prompts.ChooseFileToOpen({kOpenListFilter, kListSuffix, folder_});
  if (!chosen) return;
  const LineList lines = LoadLines(*chosen, file_system_);
  if (!prompts.Confirm(ReplaceListQuestion(chosen->filename().string()))) {
    return;
  }
  // Captured before show_lines, because show_lines replaces the week strip's list and `before`
  // must be the list the replacement was made on.
  const LineList before = views.week_strip_lines();
  SaveProposal(lines);
  views.show_lines(lines);
  ListChange replace = ListChange::ReplaceAll(lines);
  replace.road = std::string(kRoadOpenFile.code);
  views.send_change(replace, before);
}

// When no line is malformed this only informs and returns, without asking or sending.
void ListMaintenance::RemoveUnreadableLines(MaintenancePrompts& prompts,
                                            const MaintenanceViews& views) {
  const LineList lines = LoadLines(ListPath(), file_system_);
  const std::vector<MalformedDayLine> found = FindMalformedLines(lines);
  if (found.empty()) {
    prompts.Inform(kNoUnreadableLinesMessage);
    return;
  }
  if (!prompts.Confirm(RemoveUnreadableLinesQuestion(lines))) return;
  ListChange change;
  LineList proposal = lines;
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    proposal.erase(proposal.begin() +
                   static_cast<std::ptrdiff_t>(it->line_number - 1));
  }
  // The steps go in file order and name each line by its text, with op kRemove.
  for (const MalformedDayLine& line : found) {
    change.steps.push_back({ChangeStep::Op::kRemove, line.line, 0});
  }
  SaveProposal(proposal);
  change.road = std::string(kRoadUnreadable.code);
  views.send_change(change, lines);
}

// Saving needs no confirmation, because only the chosen file is written and nothing is sent.
void ListMaintenance::SaveListFile(MaintenancePrompts& prompts,
                                   const MaintenanceViews& views) {
  const std::optional<std::filesystem::path> chosen =
      prompts.ChooseFileToSave({kSaveListFilter, kListSuffix, folder_});
  if (!chosen) return;
  SaveLines(*chosen, views.week_strip_lines(), file_system_);
}

// The proposal and the sent change describe the same deletion; the views reload when the server
// broadcasts.
void ListMaintenance::DeleteMonth(int month, const MaintenanceViews& views) {
  CheckMonth(month);
  const LineList lines = LoadLines(ListPath(), file_system_);
  ListCollator collator;
  SaveProposal(DeleteMonthLines(lines, month, collator));
  ListChange change = ListChange::DeleteMonth(month);
  change.road = std::string(kRoadMonthDeletion.code);
  views.send_change(change, lines);
}

void ListMaintenance::KeepOnlyMonth(int month, const MaintenanceViews& views) {
  CheckMonth(month);
  const LineList lines = LoadLines(ListPath(), file_system_);
  ListCollator collator;
  SaveProposal(KeepOnlyMonthLines(lines, month, collator));
  ListChange change = ListChange::KeepOnlyMonth(month);
  change.road = std::string(kRoadMonthDeletion.code);
  views.send_change(change, lines);
}

// The month is clamped into range first, then the upper box gets the previous month, wrapping: 1
// gives {12, 1}, 10 gives {9, 10}, 15 is clamped to give {11, 12}, and 0 gives {12, 1}.
MonthDeletionPresets PresetsForMonth(int week_strip_month) {
  const int month = std::clamp(week_strip_month, 1, 12);
  return {month == 1 ? 12 : month - 1, month};
}

}  // namespace velta
