#include "client/entry/entry_input_logic.h"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <stdexcept>
#include <utility>

#include "client/common/field_text.h"
#include "client/session/server_session.h"
#include "schedule/change_history.h"
#include "schedule/atomic_file.h"
#include "schedule/file_error.h"
#include "schedule/file_names.h"
#include "schedule/line_list.h"
#include "schedule/schedule_line.h"
#include "schedule/server_frames.h"
#include "trust/notice_mac.h"

namespace velta {
namespace {

using enum ScheduleView;

bool HoldsLineEnd(std::string_view utf8) {
  return utf8.find_first_of("\r\n") != std::string_view::npos;
}

// Closes a one-shot connection that a failure would otherwise leave open;
// an open connection would make the next Open of the component do nothing.
class CloseOnExit {
 public:
  explicit CloseOnExit(TTCPClient& client) : client_(client) {}
  ~CloseOnExit() { client_.Close(); }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;

 private:
  TTCPClient& client_;
};

}  // namespace

std::string PeerUnreachableMessage(const std::string& host,
                                   const std::string& port) {
  return "連携先のサーバー " + host + ":" + port +
         " に接続できませんでした。\n"
         "予定はこちらの予定表にだけ反映されています。";
}

EntryInputLogic::EntryInputLogic(ScheduleViews& views,
                                 ScheduleReloader& reloader,
                                 const TClientSettings& settings,
                                 EventLoop& loop, std::filesystem::path folder,
                                 FileSystem& file_system)
    : views_(views),
      reloader_(reloader),
      settings_(settings),
      folder_(std::move(folder)),
      file_system_(file_system),
      peer_(loop) {
  peer_.OnError = [this](TCustomWSocket*, int error, const std::string&) {
    if (sending_to_peer_) {
      if (peer_error_ == 0) peer_error_ = error;
      return;
    }
    // The notice went on its way; its connection failed later.
    Show(ShellMessage::kWarning,
         PeerUnreachableMessage(settings_.renaddr, settings_.renport));
  };
}

void EntryInputLogic::OpenForDay(int month, int day) {
  month_ = month;
  day_ = day;
  entry_text_.clear();
  if (member_name_.empty()) member_name_ = settings_.usename;
}

void EntryInputLogic::LoadMemberNames() {
  member_names_ =
      ToDisplayLines(LoadLines(folder_ / kUserFileName, file_system_));
}

std::optional<std::string> EntryInputLogic::RefreshMemberNames() {
  try {
    LoadMemberNames();
    reported_names_failure_.reset();
    return std::nullopt;
  } catch (const FileError& e) {
    if (reported_names_failure_ == e.what()) return std::nullopt;
    reported_names_failure_ = e.what();
    return reported_names_failure_;
  }
}

bool EntryInputLogic::Apply() {
  if (!entry_text_.empty()) {
    if (HoldsComma(member_name_) || HoldsComma(entry_text_)) {
      Show(ShellMessage::kInformation, kCommaRefusedMessage);
      return false;
    }
    if (HoldsLineEnd(member_name_) || HoldsLineEnd(entry_text_)) {
      Show(ShellMessage::kInformation, kLineEndRefusedMessage);
      return false;
    }
    if (reloader_.LoadFailed()) throw std::runtime_error(kListNotLoadedMessage);
    const std::string line = MakeScheduleLine(
        month_, day_, ToFileText(member_name_), ToFileText(entry_text_));
    PublishLocally(line);
    if (linked_) SendToPeer(line);
  }
  entry_text_.clear();
  member_name_.clear();
  return true;
}

void EntryInputLogic::PublishLocally(const std::string& line) {
  // "velta.tmp" is written before any view takes the line: when the write
  // fails nothing has changed, and trying again adds the line once.
  // "velta.tmp" still holds the whole proposal, for a server that reads
  // only that file; a server that knows changes applies just the line.
  // The day view's lines and the new one, written without copying the list.
  if (!WritesProposal || WritesProposal()) {
    std::string proposed = JoinLines(views_.SpecialDayList(kDay));
    proposed += line;
    proposed += "\r\n";
    ReplaceFile(reloader_.ProposedListPath(), proposed, file_system_);
  }
  const LineList before = views_.SpecialDayList(kMonth);
  views_.AppendSpecialDayLine(kMonth, line);
  views_.AppendSpecialDayLine(kWeek, line);
  views_.AppendSpecialDayLine(kDay, line);

  // The proposal is on disk; the notice goes out even when the week strip
  // cannot show the published list again.
  std::optional<std::string> reload_failure;
  try {
    reloader_.ReloadWeekStrip();
  } catch (const FileError& e) {
    reload_failure = e.what();
  }
  ListChange change = ListChange::Add(line);
  change.road = std::string(kRoadEntry.code);
  if (SendChange) SendChange(change, before);
  entry_text_.clear();
  if (reload_failure) Show(ShellMessage::kError, *reload_failure);
}

namespace {

// The nonce of the greeting that a server of this version sends on `fd` at
// once; empty when none comes within the greeting wait (an older server).
// The connection is made and the dialog waits on it anyway.
std::string PeerGreeting(int fd) {
  if (fd < 0) return {};
  FrameReader frames;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kGreetingWaitMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watch{fd, POLLIN, 0};
    if (left.count() <= 0 ||
        ::poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
      return {};
    }
    char buffer[256];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return {};
    frames.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
    ServerFrame frame;
    switch (frames.Next(frame)) {
      case FrameReader::Item::kNone:
        continue;
      case FrameReader::Item::kOther:
        return {};
      case FrameReader::Item::kFrame:
        if (frame.kind == kGreetingFrame && frame.fields.size() == 2 &&
            frame.fields[1].size() == kNonceHexDigits) {
          return frame.fields[1];
        }
        return {};
    }
  }
}

}  // namespace

void EntryInputLogic::SendToPeer(const std::string& line) {
  if (settings_.renpass.empty()) throw std::runtime_error(kNoPeerFolderMessage);
  const std::filesystem::path peer_folder(settings_.renpass);
  LineList spare = LoadLines(peer_folder / kListFileName, file_system_);
  spare.push_back(line);

  peer_.SetPort(settings_.renport);
  peer_.SetHost(settings_.renaddr);
  peer_error_ = 0;
  sending_to_peer_ = true;
  try {
    peer_.Open();
    CloseOnExit close(peer_);
    const std::string nonce = PeerGreeting(peer_.SocketHandle());
    if (nonce.empty()) {
      // An older server reads the peer folder's "velta.tmp".
      SaveLines(peer_folder / kProposedListFileName, spare, file_system_);
      peer_.SendText(EncodeChangeNotice(ListChange::Add(line)));
    } else {
      // The peer's server takes changes signed with its own folder's key.
      const KeyReading key = ReadFolderKey(peer_folder);
      if (!key.key) {
        throw std::runtime_error("連携先の共有フォルダの鍵（" + key.problem +
                                 "）のため、連携先に送れません");
      }
      const std::string payload =
          EncodeSignedPayload({ListChange::Add(line), {}, std::string(kRoadLink.code)});
      peer_.SendText(SignNotice(*key.key, nonce, 1, payload));
    }
  } catch (...) {
    sending_to_peer_ = false;
    throw;
  }
  sending_to_peer_ = false;
  if (peer_error_ != 0) {
    Show(ShellMessage::kWarning,
         PeerUnreachableMessage(settings_.renaddr, settings_.renport));
  }
}

void EntryInputLogic::Show(ShellMessage kind, const std::string& text) {
  if (OnMessage) OnMessage(kind, text);
}

}  // namespace velta
