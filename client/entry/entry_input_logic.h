#ifndef VELTA_CLIENT_ENTRY_ENTRY_INPUT_LOGIC_H_
#define VELTA_CLIENT_ENTRY_ENTRY_INPUT_LOGIC_H_

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/settings/client_settings.h"
#include "client/common/main_window_shell.h"
#include "client/common/schedule_reloader.h"
#include "client/common/schedule_views.h"
#include "net/event_loop.h"
#include "net/tcp_client.h"
#include "schedule/file_system.h"
#include "schedule/list_change.h"

namespace velta {

// The quick-fill words of the entry input dialog, left to right; each is
// also its button's hint. A separator stands after the first
// kQuickFillGroupSize words.
inline constexpr std::array<const char*, 6> kQuickFillWords = {
    "午前半休", "午後半休", "年休", "午前出張", "午後出張", "出張"};
inline constexpr size_t kQuickFillGroupSize = 3;

// Texts of the dialog (UTF-8).
inline constexpr char kEntryInputCaption[] = "入力画面";
inline constexpr char kApplyCaption[] = "反映";
inline constexpr char kLinkedCaption[] = "連携する";
// A line end would cut the schedule line in two.
inline constexpr char kLineEndRefusedMessage[] =
    "名前や予定に改行は使えません。";
// "連携する" is ticked but no folder of the linked peer is set; the bare
// file names would otherwise name this installation's own files.
inline constexpr char kNoPeerFolderMessage[] =
    "連携先のフォルダーが設定されていません。"
    "「高度な設定」で指定してください。";

// The warning after the linked peer's server could not be told about the
// new entry. The entry itself is published here already.
std::string PeerUnreachableMessage(const std::string& host,
                                   const std::string& port);

// What the entry input dialog "入力画面" (TForm2) holds and does, without its
// widgets: the hidden month and day fields, the member name and entry text
// as typed (UTF-8), the "連携する" tick, the member names of "user.dat", and
// "反映" with its peer connection.
//
// All references must outlive this object. `settings` is read at each
// "反映" (renpass, renaddr, renport).
class EntryInputLogic {
 public:
  EntryInputLogic(ScheduleViews& views, ScheduleReloader& reloader,
                  const TClientSettings& settings, EventLoop& loop,
                  std::filesystem::path folder,
                  FileSystem& file_system = FileSystem::Default());

  // The main window opens the dialog for a day: the month and day fields
  // take the day, the entry text is cleared; the member name stays, and
  // an empty one becomes the member's own name (usename of the settings).
  void OpenForDay(int month, int day);

  int Month() const { return month_; }
  int Day() const { return day_; }
  const std::string& MemberName() const { return member_name_; }
  void SetMemberName(std::string utf8) { member_name_ = std::move(utf8); }
  const std::string& EntryText() const { return entry_text_; }
  void SetEntryText(std::string utf8) { entry_text_ = std::move(utf8); }
  // "連携する"; not ticked at first, kept between openings.
  bool Linked() const { return linked_; }
  void SetLinked(bool linked) { linked_ = linked; }

  // A quick-fill button: appends `word` to the entry text.
  void QuickFill(std::string_view word) { entry_text_ += word; }

  // The member names (UTF-8) as last read from "user.dat".
  const std::vector<std::string>& MemberNames() const { return member_names_; }
  // Reads "user.dat" into MemberNames. Throws FileError; the names then
  // stay as they were.
  void LoadMemberNames();
  // The same for each activation of the dialog, which happens again after
  // every message box it shows: returns the failure's message to show, but
  // only when it differs from the one shown last since the names were read,
  // so a missing file is reported once rather than on every activation.
  std::optional<std::string> RefreshMemberNames();

  // "反映". Refuses (throws, nothing changed) while the last load of
  // "velta.lst" failed, so an empty or old list is never proposed.
  // Returns true when the dialog closes (the entry was added, or the
  // entry text was empty), having cleared the entry text and the member
  // name.
  //
  // Returns false, with both texts kept, when the name or the text holds a
  // "," or a line end (OnMessage explains). Throws, the texts kept and
  // nothing changed, for a character CP932 cannot hold (EncodingError) or
  // when "velta.tmp" cannot be written (FileError).
  //
  // Once "velta.tmp" is written, the line is in the three views and the
  // update notice goes out even when the week strip cannot reload
  // "velta.lst" (that failure is shown through OnMessage); the entry text is
  // cleared. With "連携する" ticked a failure to read the peer's list or to
  // write its "velta.tmp", or a bad renport, throws with the dialog left
  // open; an unreachable peer server is shown (OnMessage, warning) and the
  // dialog closes.
  bool Apply();

  // Sends the change (the new line) as the update notice on the main
  // window's server connection; `before` is the month view's list before
  // the line went in.
  std::function<void(const ListChange& change, const LineList& before)>
      SendChange;
  // Whether the whole proposal goes to "velta.tmp" too (for an older
  // server); unbound, it always does.
  std::function<bool()> WritesProposal;
  // Shows a message box (UTF-8) and returns when it is closed.
  std::function<void(ShellMessage kind, const std::string& text)> OnMessage;

  // The peer connection, for tests that shorten its connect wait.
  TTCPClient& PeerConnection() { return peer_; }

 private:
  // Steps 3 to 7: the line into the views, "velta.tmp", the week strip and
  // the notice.
  void PublishLocally(const std::string& line);
  // Steps 9 to 13.
  void SendToPeer(const std::string& line);
  void Show(ShellMessage kind, const std::string& text);

  ScheduleViews& views_;
  ScheduleReloader& reloader_;
  const TClientSettings& settings_;
  std::filesystem::path folder_;
  FileSystem& file_system_;
  TTCPClient peer_;
  int peer_error_ = 0;
  bool sending_to_peer_ = false;  // inside SendToPeer

  int month_ = 1;
  int day_ = 1;
  std::string member_name_;
  std::string entry_text_;
  bool linked_ = false;
  std::vector<std::string> member_names_;
  std::optional<std::string> reported_names_failure_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_ENTRY_ENTRY_INPUT_LOGIC_H_
