#ifndef VELTA_CLIENT_MODIFY_MODIFY_DIALOG_LOGIC_H_
#define VELTA_CLIENT_MODIFY_MODIFY_DIALOG_LOGIC_H_

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "schedule/file_system.h"
#include "schedule/line_list.h"
#include "schedule/list_change.h"
#include "schedule/list_collator.h"

namespace velta {

// Whether two CP932 lines are equal when the case of letters is ignored
// (ASCII and full-width Latin letters). Trail bytes of double-byte
// characters are compared as they are, so "ア" (0x83 0x41) never equals
// "ヂ" (0x83 0x61).
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// Refusal of an edited line that is no schedule line (UTF-8).
inline constexpr char kInvalidModifiedLineMessage[] =
    "「月,日,名前予定」の形の行にしてください（例: 6,5,山田年休）。\n"
    "月は 1 から 12、日は 1 から 31 の数字で、"
    "名前や予定に「,」は使えません。";

// Whether an edited CP932 line may go into the list: month "," day ","
// text, month 1 to 12 and day 1 to 31, the text without "," or line end.
bool IsValidModifiedLine(std::string_view line);

// What the modification dialog ("修正画面") does, without its widgets.
//
// The full list is every line of "velta.lst" as read at opening (and as
// replaced by each broadcast) with this user's pending changes on top: each
// deletion, replacement and new line is also kept as a step of a
// ListChange, which is what "終了" sends to the server, and which a
// broadcast's list is given again. The day list holds the lines of one day as
// shown, ordered like the list sort and without leading zeros. Lines are
// CP932; the edit line is UTF-8 as typed and is encoded when it goes into
// a list.
//
// A day line stands for the first full-list line equal to it ignoring
// letter case; when there is none, for the first full-list line that
// reads the same once its month and day lose their leading zeros (a line
// stored as "06,05,..." and shown as "6,5,..."). Deleting and replacing
// act on that line.
class ModifyDialogLogic {
 public:
  // `folder` holds "velta.lst" and "velta.tmp". `file_system` must outlive
  // this object.
  explicit ModifyDialogLogic(std::filesystem::path folder,
                             FileSystem& file_system = FileSystem::Default());

  // Opening for the week strip's day: empties the edit line, clears the
  // editing state and the selection, reads "velta.lst" into the full list
  // and forms the day list. Throws FileError when the list cannot be read;
  // the lists then stay as they were.
  void Open(int month, int day);

  const LineList& FullList() const { return full_list_; }
  const LineList& DayList() const { return day_list_; }

  // The selected day line.
  std::optional<size_t> Selected() const { return selected_; }
  // The full-list index of the line the selection stands for.
  std::optional<size_t> RememberedPosition() const { return position_; }
  bool Editing() const { return editing_; }

  // The edit line (UTF-8).
  const std::string& EditText() const { return edit_text_; }
  void SetEditText(std::string utf8) { edit_text_ = std::move(utf8); }

  // Selects a day line (nullopt or an index past the end selects none) and
  // finds the full-list line it stands for. With the editing state set the
  // next replacement goes to this line.
  void Select(std::optional<size_t> row);

  // "修正" and a double-click: the selected line goes into the edit line and
  // the editing state is set. Nothing happens without a selection.
  void Modify();

  // "修正反映". Nothing happens for an empty edit line. A text that is no
  // schedule line (IsValidModifiedLine) is refused with std::runtime_error
  // (kInvalidModifiedLineMessage), changing nothing. Without the editing
  // state the text becomes a new last line of the day list and of the full
  // list. With it, the text replaces the selected day line and the line it
  // stands for (a new last full-list line when it stands for none), the
  // editing state ends and nothing stays selected; with no selection
  // nothing happens. The edit line is emptied whenever a list changed.
  // Throws EncodingError for a character CP932 cannot hold, changing
  // nothing.
  void Apply();

  // Enter in the edit line: an empty edit line only ends the editing state;
  // with the editing state set it applies like "修正反映"; otherwise the
  // text becomes a new last line of the full list (not shown in the day
  // list) and the edit line is emptied. Throws EncodingError like Apply().
  void Enter();

  // "削除": removes the selected day line and the full-list line it stands
  // for; nothing stays selected. Nothing happens without a selection.
  void Delete();

  // A broadcast: the full list becomes `lines` with the pending changes
  // applied again (a change whose line is gone is skipped). The day list
  // stays as shown; a selected day line is looked up again.
  void ReplaceFullList(LineList lines);

  // Whether the user changed anything since opening.
  bool HasChanges() const { return !pending_.empty(); }
  const ListChange& PendingChange() const { return pending_; }

  // "終了", up to closing. Without changes nothing is written or sent.
  // Otherwise writes the full list to "velta.tmp" (for a server that reads
  // only that file), then calls OnReloadWeekStrip and OnSendChange with the
  // pending change and the list it was made on, and forgets the change.
  // The day list is emptied. Throws FileError when "velta.tmp" cannot be
  // written; nothing else then happens.
  void Finish();

  std::filesystem::path ListPath() const;
  std::filesystem::path ProposedListPath() const;

  // Bound by the main window: its week strip loads "velta.lst"; the change
  // goes to the server.
  std::function<void()> OnReloadWeekStrip;
  std::function<void(const ListChange& change, const LineList& before)>
      OnSendChange;
  // Whether the whole proposal goes to "velta.tmp" too (for an older
  // server); unbound, it always does.
  std::function<bool()> WritesProposal;

 private:
  // The full-list index `shown` stands for, or nullopt.
  std::optional<size_t> FindStored(std::string_view shown) const;
  // Replaces the selected line by `line` in both lists.
  void ReplaceSelected(std::string line);
  // The edit line as a CP932 line for the lists; throws when refused.
  std::string CheckedEditLine() const;
  void AddStep(ChangeStep::Op op, std::string line);
  // The full list from the published one and the pending steps.
  void Rebuild();

  std::filesystem::path folder_;
  FileSystem& file_system_;
  ListCollator collator_;
  LineList base_;  // the published list the changes are made on
  ListChange pending_;
  LineList full_list_;
  LineList day_list_;
  std::optional<size_t> selected_;
  std::optional<size_t> position_;
  bool editing_ = false;
  std::string edit_text_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_MODIFY_MODIFY_DIALOG_LOGIC_H_
