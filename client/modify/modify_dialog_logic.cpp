/*
 * Keeps the modification dialog's data apart from its widgets: the published list (base_), the
 * user's pending add and remove steps, the full list made from both, and the one-day view the
 * dialog shows. Open() reads the list and filters one day. Select() ties a day row to a full-list
 * index through FindStored(). Apply, Enter, Delete and ReplaceSelected change the lists and record
 * steps through AddStep(). A broadcast replaces base_, and Rebuild() applies the steps again.
 * Finish() writes the full list, reports to the callbacks and makes the full list the new base.
 */
#include "client/modify/modify_dialog_logic.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

#include "client/common/field_text.h"
#include "schedule/change_history.h"
#include "schedule/file_names.h"
#include "schedule/list_sort.h"
#include "schedule/schedule_line.h"

namespace velta {
namespace {

bool IsLeadByte(unsigned char byte) {
  // These are the lead-byte ranges of a CP932 double-byte character; the byte after a lead byte is
  // a trail byte and is never a character by itself.
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

unsigned char FoldAscii(unsigned char byte) {
  return byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte;
}

// Full-width "ａ" to "ｚ" (0x8281-0x829A) as "Ａ" to "Ｚ" (0x8260-0x8279).
unsigned FoldWide(unsigned code) {
  // For example, 0x8281 minus 0x21 gives 0x8260, the same letter in upper case.
  return code >= 0x8281 && code <= 0x829A ? code - 0x21 : code;
}

// The day key "MM,DD" of a month and a day.
std::string DayKey(int month, int day) {
  char key[16];
  // For example, month 6 and day 5 give "06,05", five characters, which is the length Open
  // compares.
  std::snprintf(key, sizeof key, "%02d,%02d", month, day);
  return key;
}

}  // namespace

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  // Equal lengths plus equal lead bytes keep both strings on the same character boundaries, so one
  // index can walk both.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    // A lead byte that is the last byte has no trail. It falls through to the single-byte
    // comparison, where FoldAscii leaves it unchanged.
    if (IsLeadByte(x) && i + 1 < a.size()) {
      if (x != y) return false;
      const unsigned wide_x = x << 8 | static_cast<unsigned char>(a[i + 1]);
      const unsigned wide_y = y << 8 | static_cast<unsigned char>(b[i + 1]);
      // The pair is folded as one code: 0x8281 and 0x8260 both become 0x8260, while 0x8341 and
      // 0x8361 stay apart because neither lies in the folded range.
      if (FoldWide(wide_x) != FoldWide(wide_y)) return false;
      ++i;
    } else if (FoldAscii(x) != FoldAscii(y)) {
      return false;
    }
  }
  return true;
}

bool IsValidModifiedLine(std::string_view line) {
  const std::optional<ScheduleEntry> entry = ParseScheduleLine(line);
  // A line that parses is still refused here for month 13, month 0 or day 32.
  return entry && entry->month >= 1 && entry->month <= 12 && entry->day >= 1 &&
         entry->day <= 31 && IsFieldText(entry->text);
}

ModifyDialogLogic::ModifyDialogLogic(std::filesystem::path folder,
                                     FileSystem& file_system)
    : folder_(std::move(folder)), file_system_(file_system) {}

std::filesystem::path ModifyDialogLogic::ListPath() const {
  return folder_ / kListFileName;
}

std::filesystem::path ModifyDialogLogic::ProposedListPath() const {
  return folder_ / kProposedListFileName;
}

void ModifyDialogLogic::Open(int month, int day) {
  // The edit line and the editing state are reset before the read, so a failed read still clears
  // them. The lists are assigned only after the read succeeds.
  edit_text_.clear();
  editing_ = false;
  LineList lines = LoadLines(ListPath(), file_system_);

  const std::string key = DayKey(month, day);
  LineList day_lines;
  for (const std::string& line : lines) {
    // After padding, "6,5,Abe" and "06,5,Abe" both begin with "06,05", while "6,50,Oda" begins
    // with "06,50". So only the day's own lines match.
    std::string padded = PadDateLine(line);
    if (padded.compare(0, 5, key) == 0) day_lines.push_back(std::move(padded));
  }
  // Sorting the padded form with the list's collator gives the list-sort order; the zeros are
  // dropped only afterwards, for display.
  collator_.Sort(day_lines);
  for (std::string& line : day_lines) line = UnpadDateLine(std::move(line));

  // base_ takes a copy before lines is moved into full_list_; base_ and full_list_ are equal until
  // the first edit.
  base_ = lines;
  pending_ = {};
  full_list_ = std::move(lines);
  day_list_ = std::move(day_lines);
  selected_.reset();
  position_.reset();
}

void ModifyDialogLogic::AddStep(ChangeStep::Op op, std::string line) {
  if (op == ChangeStep::Op::kRemove) {
    // Taking back a line added in this session leaves nothing to send.
    for (auto it = pending_.steps.rbegin(); it != pending_.steps.rend(); ++it) {
      if (it->op == ChangeStep::Op::kAdd && it->line == line) {
        // std::next(it).base() is the forward iterator to the element it names, so the newest
        // matching add is erased. For example, an Apply of "6,5,New" followed by a Delete of that
        // line leaves no steps at all.
        pending_.steps.erase(std::next(it).base());
        return;
      }
    }
  }
  // Every other step is queued in the order the user made it.
  pending_.steps.push_back({op, std::move(line), 0});
}

void ModifyDialogLogic::Rebuild() {
  full_list_ = base_;
  // Rebuilding starts from the published list each time, so steps are never applied twice.
  ApplyListChange(pending_, full_list_, collator_);
}

std::string ModifyDialogLogic::CheckedEditLine() const {
  // Encoding comes first, so a character CP932 cannot hold throws before the shape is judged.
  // Either way, no member has changed yet.
  std::string line = ToFileText(edit_text_);
  if (!IsValidModifiedLine(line)) {
    throw std::runtime_error(kInvalidModifiedLineMessage);
  }
  return line;
}

std::optional<size_t> ModifyDialogLogic::FindStored(
    std::string_view shown) const {
  // The exact pass runs over the whole list before the unpadded pass. So "6,5,Abe" finds a stored
  // "6,5,Abe" even when "06,05,Abe" comes earlier. Among duplicates the first index wins.
  for (size_t i = 0; i < full_list_.size(); ++i) {
    if (EqualIgnoringCase(full_list_[i], shown)) return i;
  }
  for (size_t i = 0; i < full_list_.size(); ++i) {
    if (EqualIgnoringCase(UnpadDateLine(PadDateLine(full_list_[i])), shown)) {
      return i;
    }
  }
  return std::nullopt;
}

void ModifyDialogLogic::Select(std::optional<size_t> row) {
  // A row past the end clears the selection instead of indexing out of range.
  if (row && *row >= day_list_.size()) row.reset();
  selected_ = row;
  // A selection that stands for no stored line leaves position_ empty, so Delete then removes the
  // day line only, and a replacement is appended instead.
  position_ = row ? FindStored(day_list_[*row]) : std::nullopt;
}

void ModifyDialogLogic::Modify() {
  if (!selected_) return;
  // ToDisplayText turns the CP932 line into the UTF-8 that the edit line holds.
  edit_text_ = ToDisplayText(day_list_[*selected_]);
  editing_ = true;
}

void ModifyDialogLogic::ReplaceSelected(std::string line) {
  // The caller must have checked that selected_ is set; Apply does this before calling.
  day_list_[*selected_] = line;
  if (position_) {
    // The replaced line keeps its place here; the server sorts anyway.
    std::string old = full_list_[*position_];
    full_list_[*position_] = line;
    AddStep(ChangeStep::Op::kRemove, std::move(old));
    AddStep(ChangeStep::Op::kAdd, std::move(line));
  } else {
    // The line it stood for is gone (a broadcast took it): the changed
    // line is kept as a new one rather than lost.
    full_list_.push_back(line);
    AddStep(ChangeStep::Op::kAdd, std::move(line));
  }
  editing_ = false;
  edit_text_.clear();
  selected_.reset();
  position_.reset();
}

void ModifyDialogLogic::Apply() {
  if (edit_text_.empty()) return;
  if (editing_) {
    // Editing without a selection keeps both the text and the editing state, so the user can
    // select a line and apply again.
    if (!selected_) return;
    ReplaceSelected(CheckedEditLine());
    return;
  }
  // The line is validated before either list changes, so a refusal leaves everything as it was.
  std::string line = CheckedEditLine();
  day_list_.push_back(line);
  full_list_.push_back(line);
  AddStep(ChangeStep::Op::kAdd, std::move(line));
  edit_text_.clear();
}

void ModifyDialogLogic::Enter() {
  if (edit_text_.empty()) {
    editing_ = false;
    return;
  }
  if (editing_) {
    Apply();
    return;
  }
  // Here the line goes into the full list only; the day list shown does not gain it.
  std::string line = CheckedEditLine();
  full_list_.push_back(line);
  AddStep(ChangeStep::Op::kAdd, std::move(line));
  edit_text_.clear();
}

void ModifyDialogLogic::Delete() {
  if (!selected_) return;
  day_list_.erase(day_list_.begin() + static_cast<ptrdiff_t>(*selected_));
  // A day line that stands for no stored line is removed from the view without recording a step.
  if (position_) {
    std::string line = std::move(full_list_[*position_]);
    full_list_.erase(full_list_.begin() + static_cast<ptrdiff_t>(*position_));
    AddStep(ChangeStep::Op::kRemove, std::move(line));
  }
  selected_.reset();
  position_.reset();
}

void ModifyDialogLogic::ReplaceFullList(LineList lines) {
  base_ = std::move(lines);
  Rebuild();
  // The day list is unchanged, so the selected row is still valid; Select only finds its full-list
  // index again.
  Select(selected_);
}

void ModifyDialogLogic::Finish() {
  if (HasChanges()) {
    // An unbound WritesProposal counts as true.
    if (!WritesProposal || WritesProposal()) {
      // SaveLines throws before pending_ is taken, so after a failed write the changes stay
      // pending and no callback runs.
      SaveLines(ProposedListPath(), full_list_, file_system_);
    }
    ListChange change = std::exchange(pending_, {});
    // The receiver gets the published list the steps were made on, not the list as it now is.
    const LineList before = base_;
    // The full list becomes the new base, so a later broadcast rebuilds on top of what was sent.
    base_ = full_list_;
    // The change goes out even when the week strip cannot reload; that
    // failure is raised afterwards.
    std::exception_ptr reload_failure;
    try {
      if (OnReloadWeekStrip) OnReloadWeekStrip();
    } catch (...) {
      reload_failure = std::current_exception();
    }
    change.road = std::string(kRoadModify.code);
    if (OnSendChange) OnSendChange(change, before);
    if (reload_failure) {
      // The day list is emptied even on the failure path, so the dialog looks the same as after a
      // successful finish.
      day_list_.clear();
      selected_.reset();
      position_.reset();
      std::rethrow_exception(reload_failure);
    }
  }
  day_list_.clear();
  selected_.reset();
  position_.reset();
}

}  // namespace velta
