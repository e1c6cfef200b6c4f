#ifndef VELTA_SERVER_SCHEDULE_SERVER_H_
#define VELTA_SERVER_SCHEDULE_SERVER_H_

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/event_loop.h"
#include "net/tcp_client.h"
#include "net/tcp_server.h"
#include "schedule/change_history.h"
#include "schedule/cp932.h"
#include "schedule/line_list.h"
#include "schedule/list_change.h"
#include "server/peer_outbox.h"
#include "server/published_list.h"
#include "trust/folder_key.h"

namespace velta {

class Journal;

// Where the server keeps its state, and how long.
struct ServerState {
  // The shared folder: "velta.lst", "velta.key", and the journal unless
  // `journal` names another place.
  std::filesystem::path folder = ".";
  std::filesystem::path journal;  // empty: folder / kJournalFileName
  // Changes older than this many days leave the journal.
  int journal_days = 365;
  // Past months kept in the list: on the first day of a month the month
  // this many + 1 months back is removed. -1: nothing is removed.
  int keep_past_months = -1;
};

// The server program without its window: listening for the clients,
// publishing every update notice as a new sorted "velta.lst" and a broadcast
// of the proposed list, the rows of connected clients and the notices to
// them. The window and the headless runner both drive this class and show
// what its callbacks report.
//
// Texts given to and reported by this class are UTF-8; files and wire texts
// stay CP932.
//
// One failing client connection (a reset, a failed send, a flood of bytes)
// drops that client only; only a failure of the listener is reported
// through OnServerError, after which the owner ends the program.
class ScheduleServer {
 public:
  // `port_argument` and `caption_prefix` are the program's first and second
  // arguments, empty when absent. `loop` must outlive this object.
  ScheduleServer(EventLoop& loop, std::string port_argument,
                 std::string caption_prefix);
  ScheduleServer(const ScheduleServer&) = delete;
  ScheduleServer& operator=(const ScheduleServer&) = delete;
  ~ScheduleServer();

  // The shared folder holding "velta.lst" and "velta.tmp"; the current
  // directory by default.
  const std::filesystem::path& Folder() const { return folder_; }
  void SetFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
  // The folder, the journal and what is kept; before StartListening.
  void SetState(const ServerState& state) {
    state_ = state;
    folder_ = state.folder;
  }
  // Where the journal is.
  std::filesystem::path JournalPath() const;

  // The file system of the shared folder; tests inject faults. Must outlive
  // this object.
  void SetFileSystem(FileSystem& file_system) {
    list_.SetFileSystem(file_system);
  }

  // The port the notices go to ("9821").
  const std::string& NoticePort() const { return notice_port_; }
  void SetNoticePort(std::string port) { notice_port_ = std::move(port); }
  // Longest wait for a notice's connection to be made, per row.
  void SetNoticeConnectWaitMs(int ms) { notice_.SetConnectWaitMs(ms); }
  // Notices still on their way (they never hold up the loop).
  std::size_t NoticesUnderWay() const { return notice_.DeliveriesUnderWay(); }

  // The clock of the notices' time stamps; the system clock by default.
  void SetClock(std::function<std::time_t()> clock) {
    clock_ = std::move(clock);
  }

  // One notice carries at most a whole list; a connection whose unfinished
  // notice grows past this is not one of ours and is dropped. The count
  // starts again with every notice.
  static constexpr std::size_t kMaxNoticeBytes = kMaxChangeBodyBytes + 2048;
  // The lists an older client may have loaded that are kept to find what
  // its whole proposal changed.
  static constexpr std::size_t kSeenLists = 16;
  // How long a lone "a" waits for the rest of a notice with a change before
  // it counts as a bare notice of an older client.
  static constexpr int kLoneNoticeWaitMs = 200;

  const std::string& Caption() const { return caption_; }
  // The text of the port box.
  const std::string& PortText() const { return port_text_; }
  const std::string& Status() const { return status_; }
  // One row per accepted connection, the peer's dotted address, in order of
  // acceptance. Rows stay after StopListening.
  const std::vector<std::string>& Rows() const { return rows_; }
  bool Listening() const { return server_.State() == ssListening; }
  int ConnectedCount() const { return server_.Clients().Count(); }
  // The listening component, for its local port and address.
  TTCPServer& Listener() { return server_; }

  // "待機状態": sets the caption and the port box from the arguments and
  // starts listening. A failure goes to OnServerError.
  void StartListening();
  // "待機終了": closes every client connection and the listener and clears
  // the status; the rows stay.
  void StopListening();

  // "全送信": sends the notice "<H:mm:ss> サーバーから <text> とのことです"
  // to port NoticePort of every row, top to bottom, one connection each.
  // Unreachable rows are passed over silently; an empty text sends nothing.
  // Throws EncodingError (nothing sent) for text that CP932 cannot hold.
  void SendNoticeToAll(std::string_view text);
  // "選択送信": the same for row `row` only; nothing for a row outside Rows.
  void SendNoticeToRow(int row, std::string_view text);

  // The status text changed.
  std::function<void(const std::string& status)> OnStatusChange;
  // A row was appended for a newly accepted connection.
  std::function<void(const std::string& address)> OnRowAdded;
  // The row at `index` was removed.
  std::function<void(int index)> OnRowRemoved;
  // A file of the shared folder could not be read or written; the handler
  // that needed it stopped, the server goes on.
  std::function<void(const std::string& message)> OnFileError;
  // Something went wrong with one client connection (it failed or
  // misbehaved and was dropped, or could not be accepted); the server goes
  // on.
  std::function<void(const std::string& message)> OnWarning;
  // The listener could not be opened or has failed: the program must show
  // "サーバーエラーです" and end. `detail` says what went wrong.
  std::function<void(const std::string& detail)> OnServerError;
  // A notice was refused (no MAC, a wrong one, a number seen before): the
  // peer's address and why, in Japanese. Nothing of it was applied.
  std::function<void(const std::string& message)> OnRefused;
  // An update was published: "velta.lst" replaced and `bytes` bytes handed
  // to every client.
  std::function<void(std::size_t bytes)> OnPublished;
  // The same publish: the lines "velta.lst" now holds, shared read-only so
  // other threads may keep them.
  std::function<void(std::shared_ptr<const LineList> lines)> OnListPublished;

  // The list as published last (sorted), for tests and the HTTP side.
  const LineList& PublishedLines() const { return list_.Lines(); }

  // The journal changed: its newest `kRecentChanges` changes, newest first
  // (for the web pages' list of recent changes).
  std::function<void(std::shared_ptr<const std::vector<ChangeRecord>>)>
      OnHistoryChanged;
  static constexpr int kRecentChanges = 50;
  // Calls OnHistoryChanged with the changes as they are now.
  void TellHistory();

  // Applies a change from the web side (road in `change`), recorded with
  // `member` (UTF-8) and `address`, and publishes it; empty when it was
  // saved, the Japanese reason otherwise (nothing then applies).
  std::string ApplyWebChange(const ListChange& change,
                             const std::string& member,
                             const std::string& address);

  // Removes the past months that are due (see ServerState) and folds old
  // changes out of the journal; runs at start and every hour.
  void Tidy();
  // How often Tidy runs.
  static constexpr int kTidyEveryMs = 60 * 60 * 1000;

 private:
  struct Peer {
    std::string address;  // as at acceptance; a reset peer has none later
    NoticeAssembler notices;
    TimerId lone_timer = 0;
    // Whether it sent anything: a one-shot notice connection, whose early
    // close is its normal end.
    bool sent_data = false;
    std::unique_ptr<PeerOutbox> outbox;
    // Given in the greeting; binds the MACs of this connection's notices.
    std::string nonce;
    // The highest notice number taken on this connection.
    std::uint64_t last_number = 0;
    // Said hello: gets frames only, a publish as the frame P.
    bool framed = false;
    // The texts of the lists sent to a connection that gets list texts (an
    // older client), oldest first: one of them is what its next proposal
    // was made on. Texts, not lists: they are shared with the broadcast
    // already, and holding no list lets a publish move the kept lines.
    std::vector<std::shared_ptr<const std::string>> seen;
  };
  // Who sent an update; kept apart from the peer, which a one-shot
  // sender's close has removed by the time its notice is applied.
  struct Sender {
    int socket = -1;
    std::string address;
    std::vector<std::shared_ptr<const std::string>> seen;  // Peer::seen
  };

  void Accepted(int socket);
  void DataArrived(int socket);
  void Closing(int socket);
  // Forgets every connection's state, its timer included.
  void ClearPeers();
  void SocketError(int error, const std::string& message);

  // One step of an update: a bare notice (take "velta.tmp") or a change.
  struct Update {
    bool bare = false;
    ListChange change;
    std::uint64_t number = 0;  // of a signed notice, to be answered
    std::string member;
    std::string road;
    int history = 0;  // a request for this many changes, not a change
  };
  // An older client's "take velta.tmp".
  static Update BareUpdate() {
    Update update;
    update.bare = true;
    return update;
  }
  // Takes the complete notices that `socket` has sent.
  void TakeNotices(int socket);
  // Applies the updates, in order, to the current list, writes "velta.lst"
  // and broadcasts the new list. `socket` sent them; a failure is reported
  // to it as well as through OnFileError.
  void ApplyUpdates(const Sender& sender, const std::vector<Update>& updates);
  // Applies `updates` and publishes, unless they change nothing. Throws
  // FileError.
  void Publish(const Sender& sender, const std::vector<Update>& updates);
  // The list made of an older client's proposal: its change merged into
  // the list held.
  LineList MergedProposal(const Sender& sender, LineList proposal,
                          const LineList& current);
  void Broadcast();
  void TellSender(const Sender& sender, const std::string& what);
  // A signed notice checked against the key and the connection: the
  // update, or nothing when it was refused (the sender is told why).
  std::optional<Update> Verified(int socket, const SignedNotice& notice);
  void Refuse(int socket, std::uint64_t number, std::string_view why,
              const std::string& text);
  // Sends `frame` to `socket` when it is still connected.
  void SendFrame(int socket, const std::string& frame);
  Sender SenderOf(int socket) const;
  // Reads the key again when its file changed.
  void RefreshKey();
  // Takes the leaving client out of the status and the rows; `socket` must
  // still be in the listener's Clients.
  void Leaving(int socket);
  // Drops a client that failed: Leaving, then closes the connection.
  void Drop(int socket, const std::string& why);
  void SetStatus(std::string status);
  void ReportFileError(const std::string& message);
  void SendNotice(const std::vector<std::string>& hosts, std::string_view text);
  // Opens the journal when it is not open yet and brings it in line with
  // the list; false (said once on OnFileError) when it cannot be used.
  bool OpenJournal();
  // Throws JournalError when the journal cannot be used: nothing may then
  // be published.
  void RequireJournal();
  void Record(const LineList& added, const LineList& removed);
  void Unrecord();
  void AnswerHistory(int socket, std::uint64_t number, int count);
  std::time_t Now() const;

  EventLoop& loop_;
  std::string port_argument_;
  std::string caption_prefix_;
  std::filesystem::path folder_ = ".";
  ServerState state_;
  std::unique_ptr<Journal> journal_;
  std::string journal_problem_;  // said last
  // Who the change being published comes from, for its record.
  struct Recording {
    std::string member;
    std::string address;
    std::string road;
    std::int64_t id = 0;  // the record made for it, 0 for none
  };
  Recording recording_;
  // The newest changes as told to OnHistoryChanged, newest first; made
  // again from the journal when null.
  std::shared_ptr<const std::vector<ChangeRecord>> recent_;
  TimerId tidy_timer_ = 0;
  std::time_t pruned_at_ = 0;
  std::string notice_port_;
  std::function<std::time_t()> clock_;

  std::string caption_;
  std::string port_text_;
  std::string status_;
  std::string listening_text_;
  std::vector<std::string> rows_;
  bool started_once_ = false;
  PublishedList list_;  // the list being published
  // The folder's key; none when it cannot be read (signed notices are
  // then refused).
  KeyReading key_;
  std::optional<std::pair<std::int64_t, std::uint64_t>> key_signature_;

  ListCollator collator_;
  Cp932Converter converter_;
  TTCPServer server_;
  TTCPClient notice_;
  // Declared after server_, so destroyed before the sockets close.
  std::map<int, Peer> peers_;

  // Where a socket error reported now comes from.
  enum class Doing { kNothing, kOpening, kClientIo, kClosing };
  Doing doing_ = Doing::kNothing;
  int error_code_ = 0;
  std::string error_message_;
};

}  // namespace velta

#endif  // VELTA_SERVER_SCHEDULE_SERVER_H_
