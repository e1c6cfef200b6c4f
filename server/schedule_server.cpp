#include "server/schedule_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "net/winsock_errors.h"
#include "schedule/file_error.h"
#include "schedule/file_names.h"
#include "schedule/list_sort.h"
#include "schedule/proposal_merge.h"
#include "schedule/server_frames.h"
#include "server/journal/journal.h"
#include "server/server_texts.h"
#include "trust/notice_mac.h"

namespace velta {

namespace {

// A notice goes to machines that are connected to us right now; one that
// does not answer within this time is passed over.
constexpr int kNoticeConnectWaitMs = 1000;

std::string ErrorDetail(int code, const std::string& message) {
  return "(" + std::to_string(code) + " " + message + ")";
}

// Why a client is dropped after a failed send; empty when the failure is
// the normal end of a one-shot notice connection (a linked server's), which
// closes as soon as its notice is sent and so is gone when the broadcast
// follows.
std::string SendFailureText(int error, bool sent_notice) {
  if (sent_notice && (error == kWsaEConnReset || error == kWsaEConnAborted)) {
    return "";
  }
  return "送信に失敗したため切断しました " +
         ErrorDetail(error, std::string(WinsockErrorText(error)));
}

bool IsListening(int fd) {
  int value = 0;
  socklen_t length = sizeof(value);
  return fd >= 0 &&
         ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &value, &length) == 0 &&
         value != 0;
}

}  // namespace

ScheduleServer::ScheduleServer(EventLoop& loop, std::string port_argument,
                               std::string caption_prefix)
    : loop_(loop),
      port_argument_(std::move(port_argument)),
      caption_prefix_(std::move(caption_prefix)),
      notice_port_(kNoticePort),
      server_(loop),
      notice_(loop) {
  notice_.SetConnectWaitMs(kNoticeConnectWaitMs);
  server_.OnAccept = [this](TCustomWSocket*, int socket) { Accepted(socket); };
  server_.OnData = [this](TCustomWSocket*, int socket) { DataArrived(socket); };
  server_.OnClose = [this](TCustomWSocket*, int socket) { Closing(socket); };
  server_.OnError = [this](TCustomWSocket*, int error, const std::string& m) {
    SocketError(error, m);
  };
  list_.BeforeWrite = [this](const LineList& added, const LineList& removed) {
    Record(added, removed);
  };
  list_.WriteFailed = [this] { Unrecord(); };
  list_.OnChangedOutside = [this](const LineList& before,
                                  const LineList& after) {
    if (!journal_) return;  // OpenJournal reconciles it
    ChangeRecord record;
    record.time = Now();
    record.road = std::string(kRoadOutside.name);
    DiffLists(before, after, record.added, record.removed);
    if (record.added.empty() && record.removed.empty()) return;
    try {
      journal_->Append(record);
      recent_.reset();
      TellHistory();
    } catch (const JournalError& e) {
      journal_.reset();
      ReportFileError(e.what());
    }
  };
}

ScheduleServer::~ScheduleServer() {
  if (tidy_timer_ != 0) loop_.StopTimer(tidy_timer_);
  ClearPeers();
  doing_ = Doing::kClosing;
  server_.Close();
}

void ScheduleServer::StartListening() {
  list_.SetFolder(folder_);
  if (!started_once_) {
    started_once_ = true;
    RemoveLeftTemporaries(folder_);
    // A proposal left from before this start is never published by a bare
    // notice that did not write it.
    list_.SkipCurrentProposal();
  }
  caption_ = ServerCaption(caption_prefix_);
  port_text_ = port_argument_.empty() ? kDefaultServerPort : port_argument_;
  server_.SetPort(port_text_);
  doing_ = Doing::kOpening;
  error_code_ = 0;
  std::string failure;
  try {
    server_.Open();
  } catch (const EPortConversionError& e) {
    failure = e.what();
  }
  if (server_.State() == ssListening) {
    listening_text_ = ListeningText(server_.LocalHostAddress(), port_text_);
  }
  doing_ = Doing::kNothing;
  if (server_.State() != ssListening) {
    if (failure.empty()) {
      failure = "ポート " + port_text_ + " で待機できません";
      if (error_code_ != 0)
        failure += " " + ErrorDetail(error_code_, error_message_);
    }
    if (OnServerError) OnServerError(failure);
    return;
  }
  // The key is read (or made, at the very first start) once the server is
  // sure to run.
  RefreshKey();
  // The journal agrees with the list before the server says it listens.
  OpenJournal();
  TellHistory();
  if (tidy_timer_ == 0) {
    tidy_timer_ = loop_.StartTimer(kTidyEveryMs, true, [this] { Tidy(); });
  }
  Tidy();
  SetStatus(listening_text_);
}

std::filesystem::path ScheduleServer::JournalPath() const {
  return state_.journal.empty() ? folder_ / kJournalFileName : state_.journal;
}

std::time_t ScheduleServer::Now() const {
  return clock_ ? clock_() : std::time(nullptr);
}

bool ScheduleServer::OpenJournal() {
  if (journal_) return true;
  journal_.reset();
  std::unique_ptr<Journal> journal;
  try {
    journal = std::make_unique<Journal>(JournalPath(), Journal::Mode::kWrite);
    list_.SetFolder(folder_);
    list_.Refresh();
    switch (Reconcile(*journal, list_.Lines(), Now())) {
      case Reconciled::kAgreed:
      case Reconciled::kBegun:
        break;
      case Reconciled::kForgotUnwritten:
        if (OnWarning) {
          OnWarning("変更履歴: velta.lst に書き込まれなかった最後の変更を"
                    "記録から外しました");
        }
        break;
      case Reconciled::kRecordedOutside:
        if (OnWarning) {
          OnWarning("変更履歴: velta.lst がほかのプログラムで変更されていた"
                    "ため、その違いを「直接編集」として記録しました");
        }
        break;
    }
  } catch (const JournalError& e) {
    if (journal_problem_ != e.what()) {
      journal_problem_ = e.what();
      ReportFileError(journal_problem_ +
                      "。変更を記録できないため、予定表の変更を受け付けません");
    }
    return false;
  } catch (const FileError& e) {
    ReportFileError(e.what());
    return false;
  }
  journal_ = std::move(journal);
  journal_problem_.clear();
  recent_.reset();
  return true;
}

void ScheduleServer::RequireJournal() {
  if (OpenJournal()) return;
  throw JournalError(journal_problem_.empty()
                         ? "変更履歴 " + JournalPath().string() + " を使えません"
                         : journal_problem_);
}

void ScheduleServer::Record(const LineList& added, const LineList& removed) {
  recording_.id = 0;
  if (!journal_) RequireJournal();
  ChangeRecord record;
  record.time = Now();
  record.member = recording_.member;
  record.address = recording_.address;
  record.road = recording_.road;
  record.added = added;
  record.removed = removed;
  try {
    recording_.id = journal_->Append(record);
  } catch (const JournalError&) {
    // Opened again for the next change, which may find the disk mended.
    journal_.reset();
    throw;
  }
  if (recent_) {
    // The web side's list moves by one record instead of being read again.
    auto next = std::make_shared<std::vector<ChangeRecord>>();
    next->reserve(kRecentChanges);
    next->push_back(std::move(record));
    for (const ChangeRecord& older : *recent_) {
      if (next->size() == kRecentChanges) break;
      next->push_back(older);
    }
    recent_ = std::move(next);
  }
}

void ScheduleServer::Unrecord() {
  if (recording_.id == 0 || !journal_) return;
  recent_.reset();
  try {
    journal_->Forget(recording_.id);
  } catch (const JournalError& e) {
    // The next start finds the list without the change and forgets it.
    journal_.reset();
    ReportFileError(e.what());
  }
  recording_.id = 0;
}

void ScheduleServer::TellHistory() {
  if (!OnHistoryChanged || !journal_) return;
  if (!recent_) {
    try {
      recent_ = std::make_shared<const std::vector<ChangeRecord>>(
          journal_->History({"", 0, std::nullopt, kRecentChanges}));
    } catch (const JournalError& e) {
      ReportFileError(e.what());
      return;
    }
  }
  OnHistoryChanged(recent_);
}

void ScheduleServer::AnswerHistory(int socket, std::uint64_t number,
                                   int count) {
  std::vector<ChangeRecord> records;
  try {
    RequireJournal();
    records = journal_->History({"", 0, std::nullopt, count});
  } catch (const JournalError& e) {
    journal_.reset();
    Refuse(socket, number, kRefusedJournal, e.what());
    return;
  }
  SendFrame(socket, EncodeHistoryFrame(number, EncodeHistory(records,
                                                             converter_)));
}

std::string ScheduleServer::ApplyWebChange(const ListChange& change,
                                           const std::string& member,
                                           const std::string& address) {
  Update update;
  update.change = change;
  update.road = change.road;
  try {
    update.member = converter_.FromUtf8(member);
  } catch (const EncodingError&) {
    // Only the journal misses the name.
  }
  try {
    Publish(Sender{-1, address, {}}, {update});
    return "";
  } catch (const FileError& e) {
    ReportFileError(e.what());
    return e.what();
  } catch (const JournalError& e) {
    ReportFileError(e.what());
    return e.what();
  }
}

void ScheduleServer::Tidy() {
  if (!OpenJournal()) return;
  const std::time_t now = Now();
  if (state_.journal_days > 0 && now - pruned_at_ >= 24 * 60 * 60) {
    try {
      if (journal_->Prune(now - std::time_t{state_.journal_days} * 24 * 60 *
                          60) > 0) {
        recent_.reset();
      }
      pruned_at_ = now;
    } catch (const JournalError& e) {
      journal_.reset();
      ReportFileError(e.what());
      return;
    }
  }
  if (state_.keep_past_months < 0) return;
  std::tm local{};
  ::localtime_r(&now, &local);
  // Months counted from year 0, so that December and January are neighbours.
  const long current = (local.tm_year + 1900L) * 12 + local.tm_mon;
  const long due = current - state_.keep_past_months - 1;
  static constexpr char kTidied[] = "tidied-through";
  long last = due - 1;  // a first run removes only the month due now
  try {
    if (std::optional<std::string> value = journal_->Setting(kTidied)) {
      last = std::atol(value->c_str());
    }
  } catch (const JournalError& e) {
    journal_.reset();
    ReportFileError(e.what());
    return;
  }
  if (last >= due) return;
  // The months due since the last run (each once), but never a month kept.
  ListChange change;
  for (long month = std::max(last + 1, due - 11); month <= due; ++month) {
    const int of_year = static_cast<int>(month % 12) + 1;
    bool kept = false;
    for (int back = 0; back <= state_.keep_past_months; ++back) {
      kept = kept || (current - back) % 12 + 1 == of_year;
    }
    if (!kept) change.steps.push_back(ListChange::DeleteMonth(of_year).steps[0]);
  }
  Update update;
  update.change = std::move(change);
  update.road = std::string(kRoadTidy.code);
  std::string failure;
  try {
    list_.SetFolder(folder_);
    list_.Refresh();
    LineList left = list_.Lines();
    ApplyListChange(update.change, left, collator_);
    if (left.size() != list_.Lines().size()) {
      Publish(Sender{-1, {}, {}}, {update});
    }
    journal_->SetSetting(kTidied, std::to_string(due));
    return;
  } catch (const FileError& e) {
    failure = e.what();
  } catch (const JournalError& e) {
    journal_.reset();
    failure = e.what();
  }
  ReportFileError("過ぎた月の予定を整理できませんでした（" + failure + "）");
}

void ScheduleServer::ClearPeers() {
  for (auto& [socket, peer] : peers_) {
    if (peer.lone_timer != 0) loop_.StopTimer(peer.lone_timer);
  }
  peers_.clear();
}

void ScheduleServer::StopListening() {
  ClearPeers();
  doing_ = Doing::kClosing;
  server_.Close();
  doing_ = Doing::kNothing;
  SetStatus("");
}

void ScheduleServer::SendNoticeToAll(std::string_view text) {
  if (text.empty()) return;
  SendNotice(rows_, text);
}

void ScheduleServer::SendNoticeToRow(int row, std::string_view text) {
  if (text.empty() || row < 0 || row >= static_cast<int>(rows_.size())) {
    return;
  }
  SendNotice({rows_[static_cast<std::size_t>(row)]}, text);
}

void ScheduleServer::SendNotice(const std::vector<std::string>& hosts,
                                std::string_view text) {
  const std::time_t now = clock_ ? clock_() : std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const std::string bytes = converter_.FromUtf8(NoticeText(local, text));
  // The rows may change under a nested event loop; work on a copy.
  const std::vector<std::string> targets = hosts;
  for (const std::string& host : targets) {
    notice_.SetHost(host);
    notice_.SetPort(notice_port_);
    try {
      notice_.Open();
    } catch (const EPortConversionError&) {
      return;  // the same port for every row
    }
    notice_.SendText(bytes);
    notice_.Close();
  }
}

void ScheduleServer::Accepted(int socket) {
  // Frames are small and come in pairs (P, then K for the sender): none may
  // wait for the acknowledgement of the one before.
  const int on = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  Peer& peer = peers_[socket];
  peer.address = server_.PeerAddress(socket);
  peer.outbox =
      std::make_unique<PeerOutbox>(loop_, socket, [this, socket](int error) {
        auto it = peers_.find(socket);
        Drop(socket, SendFailureText(
                         error, it != peers_.end() && it->second.sent_data));
      });
  peer.nonce = NewConnectionNonce();
  const std::string address = peer.address;
  // The rows and the status are brought up to date before anything can
  // open a message box, whose nested event loop could deliver this
  // client's close first.
  SetStatus(ConnectedCountText(server_.Clients().Count()));
  rows_.push_back(address);
  if (OnRowAdded) OnRowAdded(address);
  try {
    list_.SetFolder(folder_);
    list_.Refresh();
  } catch (const FileError& e) {
    ReportFileError(e.what());
  }
  auto it = peers_.find(socket);
  if (it == peers_.end()) return;
  it->second.seen.push_back(list_.Text());
  // The greeting makes every client load the list once it is accepted, so
  // none keeps a list older than a publish made while it waited to be
  // accepted; a client of this version also learns the nonce.
  SendFrame(socket, EncodeFrame(kGreetingFrame,
                                {kProtocolVersion, it->second.nonce}));
}

void ScheduleServer::SendFrame(int socket, const std::string& frame) {
  auto it = peers_.find(socket);
  if (it == peers_.end()) return;
  const int error = it->second.outbox->Append(frame);
  if (error != 0) Drop(socket, SendFailureText(error, it->second.sent_data));
}

ScheduleServer::Sender ScheduleServer::SenderOf(int socket) const {
  Sender sender{socket, {}, {}};
  if (auto it = peers_.find(socket); it != peers_.end()) {
    sender.address = it->second.address;
    sender.seen = it->second.seen;
  }
  return sender;
}

namespace {

// What tells one key file from the next: its time and inode.
std::optional<std::pair<std::int64_t, std::uint64_t>> KeyFileSignature(
    const std::filesystem::path& folder) {
  struct stat info;
  if (::stat(KeyPath(folder).c_str(), &info) != 0) return std::nullopt;
  return std::pair(
      std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec,
      static_cast<std::uint64_t>(info.st_ino));
}

}  // namespace

void ScheduleServer::RefreshKey() {
  const auto now = KeyFileSignature(folder_);
  if (now && now == key_signature_) return;
  try {
    key_ = ReadOrCreateFolderKey(folder_);
  } catch (const FileError& e) {
    key_ = KeyReading{std::nullopt, e.what()};
  }
  key_signature_ = KeyFileSignature(folder_);  // a new one may be made
  if (!key_.key) {
    ReportFileError(key_.problem + "。変更の通知を受け付けられません"
                                   "（veltactl rotate-key で鍵を作り直せます）");
  }
}

void ScheduleServer::Refuse(int socket, std::uint64_t number,
                            std::string_view why, const std::string& text) {
  const Sender sender = SenderOf(socket);
  const std::string message = sender.address + ": " + text;
  if (OnRefused) {
    OnRefused(message);
  } else if (OnWarning) {
    OnWarning(message);
  }
  SendFrame(socket, EncodeFrame(kRefusedFrame, {std::to_string(number), why}));
}

std::optional<ScheduleServer::Update> ScheduleServer::Verified(
    int socket, const SignedNotice& notice) {
  auto it = peers_.find(socket);
  if (it == peers_.end()) return std::nullopt;
  RefreshKey();
  if (!key_.key) {
    Refuse(socket, notice.number, kRefusedNoKey,
           "サーバーの鍵が使えないため変更通知を受け付けませんでした（" +
               key_.problem + "）");
    return std::nullopt;
  }
  if (notice.number <= it->second.last_number) {
    Refuse(socket, notice.number, kRefusedReplay,
           "すでに受け付けた番号の変更通知を受け付けませんでした（再送された"
           "通知です）");
    return std::nullopt;
  }
  if (!VerifyNoticeMac(*key_.key, it->second.nonce, notice.number,
                       notice.payload, notice.mac)) {
    Refuse(socket, notice.number, kRefusedMac,
           "鍵の合わない変更通知を受け付けませんでした");
    return std::nullopt;
  }
  std::optional<SignedChange> decoded = DecodeSignedPayload(notice.payload);
  if (!decoded) {
    Refuse(socket, notice.number, kRefusedFormat,
           "形式の正しくない変更通知を受け付けませんでした");
    return std::nullopt;
  }
  it->second.last_number = notice.number;
  return Update{false,
                std::move(decoded->change),
                notice.number,
                std::move(decoded->member),
                std::move(decoded->road),
                decoded->history};
}

void ScheduleServer::DataArrived(int socket) {
  auto it = peers_.find(socket);
  if (it == peers_.end()) return;
  doing_ = Doing::kClientIo;
  error_code_ = 0;
  for (;;) {
    const std::string got = server_.ReceiveText(socket);
    if (!got.empty()) it->second.sent_data = true;
    it->second.notices.Append(got);
    if (got.size() < TCustomWSocket::kReceiveBufferSize ||
        it->second.notices.Buffered() > kMaxNoticeBytes) {
      break;
    }
  }
  doing_ = Doing::kNothing;
  if (error_code_ != 0) {
    Drop(socket, "受信に失敗したため切断しました " +
                     ErrorDetail(error_code_, error_message_));
    return;
  }
  if (it->second.notices.Buffered() > kMaxNoticeBytes) {
    Drop(socket, "更新通知として多すぎるデータを受け取ったため切断しました");
    return;
  }
  TakeNotices(socket);
}

void ScheduleServer::TakeNotices(int socket) {
  auto it = peers_.find(socket);
  if (it == peers_.end()) return;
  std::vector<Update> updates;
  std::string drop_reason;
  for (bool more = true; more;) {
    Update update;
    SignedNotice notice;
    switch (it->second.notices.Next(update.change, &notice)) {
      case NoticeAssembler::Result::kNeedMore:
        more = false;
        break;
      case NoticeAssembler::Result::kBare:
        update.bare = true;
        updates.push_back(std::move(update));
        break;
      case NoticeAssembler::Result::kHello:
        if (!it->second.framed) {
          it->second.framed = true;
          it->second.seen.clear();
          SendFrame(socket, EncodeFrame(kHelloTakenFrame));
        }
        break;
      case NoticeAssembler::Result::kSigned:
        if (std::optional<Update> verified = Verified(socket, notice)) {
          if (verified->history > 0) {
            AnswerHistory(socket, verified->number, verified->history);
          } else {
            updates.push_back(std::move(*verified));
          }
        }
        break;
      case NoticeAssembler::Result::kChange:
        // A change without proof of the key: whoever reaches the port
        // could send it.
        Refuse(socket, 0, kRefusedMac,
               "鍵による証明のない変更通知を受け付けませんでした");
        TellSender(SenderOf(socket),
                   "予定表の変更を受け付けませんでした。変更は反映されていま"
                   "せん（鍵による証明がありません。新しい版の velta をお使い"
                   "ください）");
        break;
      case NoticeAssembler::Result::kGarbage:
        // Not one of our clients (a web browser, a port scan): nothing of
        // it is published, and the connection goes.
        drop_reason = "更新通知ではないデータを受け取ったため切断しました";
        more = false;
        break;
      case NoticeAssembler::Result::kTooLong:
        drop_reason = "更新通知として多すぎるデータを受け取ったため切断しました";
        more = false;
        break;
    }
    it = peers_.find(socket);  // a failed frame may have dropped the peer
    if (it == peers_.end()) {
      more = false;
    }
  }
  if (!drop_reason.empty()) {
    // The notices complete before the stray bytes still count.
    const Sender sender = SenderOf(socket);
    Drop(socket, drop_reason);
    if (!updates.empty()) ApplyUpdates(sender, updates);
    return;
  }
  if (it == peers_.end()) {
    if (!updates.empty()) ApplyUpdates(Sender{socket, {}, {}}, updates);
    return;
  }
  Peer& peer = it->second;
  if (peer.notices.HoldsLoneNotice() && peer.lone_timer == 0) {
    // An older client's "a", or the first byte of a notice with a change
    // whose rest is on its way.
    peer.lone_timer =
        loop_.StartTimer(kLoneNoticeWaitMs, false, [this, socket] {
          auto it = peers_.find(socket);
          if (it == peers_.end()) return;
          it->second.lone_timer = 0;
          if (it->second.notices.TakeLoneNotice()) {
            ApplyUpdates(SenderOf(socket), {BareUpdate()});
          }
        });
  }
  if (!updates.empty()) ApplyUpdates(SenderOf(socket), updates);
}

void ScheduleServer::Closing(int socket) {
  // An older client's one-shot "a" whose connection ends before the wait
  // for the rest of a notice is over is still a notice: taken now.
  // The sender is remembered before its record goes, so a failure can
  // still be told to it.
  bool lone = false;
  if (auto it = peers_.find(socket); it != peers_.end()) {
    lone = it->second.notices.TakeLoneNotice();
  }
  const Sender sender = SenderOf(socket);
  Leaving(socket);
  if (lone) ApplyUpdates(sender, {BareUpdate()});
}

void ScheduleServer::SocketError(int error, const std::string& message) {
  switch (doing_) {
    case Doing::kOpening:
    case Doing::kClientIo:
      if (error_code_ == 0) {
        error_code_ = error;
        error_message_ = message;
      }
      return;
    case Doing::kClosing:
      return;  // the connections are being dropped anyway
    case Doing::kNothing:
      break;
  }
  if (Listening() && IsListening(server_.SocketHandle())) {
    if (OnWarning) {
      OnWarning("接続の処理でエラーが起きました " +
                ErrorDetail(error, message));
    }
    return;
  }
  if (OnServerError) {
    OnServerError("待機中のソケットでエラーが起きました " +
                  ErrorDetail(error, message));
  }
}

void ScheduleServer::ApplyUpdates(const Sender& sender,
                                  const std::vector<Update>& updates) {
  std::string failure;
  try {
    Publish(sender, updates);
    for (const Update& update : updates) {
      if (update.number != 0) {
        SendFrame(sender.socket, EncodeFrame(kTakenFrame,
                                             {std::to_string(update.number)}));
      }
    }
    return;
  } catch (const FileError& e) {
    failure = e.what();
  } catch (const JournalError& e) {
    failure = e.what();
  }
  ReportFileError(failure);
  for (const Update& update : updates) {
    if (update.number != 0) {
      SendFrame(sender.socket,
                EncodeFrame(kFailedFrame, {std::to_string(update.number)}));
    }
  }
  TellSender(sender,
             "予定表を保存できませんでした。変更は反映されていません（" +
                 failure + "）");
}

LineList ScheduleServer::MergedProposal(const Sender& sender,
                                        LineList proposal,
                                        const LineList& current) {
  proposal = SortListLines(std::move(proposal), collator_);
  // A sender whose lists are unknown (it gets frames, or it was never
  // accepted here) has its proposal taken whole, as ever.
  if (sender.seen.empty()) return proposal;
  std::vector<std::shared_ptr<const LineList>> seen;
  for (const std::shared_ptr<const std::string>& text : sender.seen) {
    seen.push_back(std::make_shared<const LineList>(SplitLines(*text)));
  }
  const std::size_t base = LikelyBase(seen, proposal);
  return MergeProposal(*seen[base], proposal, current);
}

void ScheduleServer::Publish(const Sender& sender,
                             const std::vector<Update>& updates) {
  // Nothing is published that the journal could not record.
  RequireJournal();
  list_.SetFolder(folder_);
  list_.Refresh();
  // The record names the member and the road of the first update that
  // says them; the updates of one receive come from one client.
  recording_ = Recording{{}, sender.address, {}, 0};
  for (const Update& update : updates) {
    if (recording_.member.empty() && !update.member.empty()) {
      recording_.member = converter_.ToUtf8(update.member);
    }
    if (recording_.road.empty()) {
      recording_.road = update.bare ? std::string(kRoadBare.name)
                                    : RoadName(update.road);
    }
  }

  const bool all_changes = std::none_of(
      updates.begin(), updates.end(), [](const Update& u) { return u.bare; });
  if (all_changes && list_.Settled()) {
    // The common case: a few lines added or removed, merged into the
    // list as it stands instead of sorting all of it again. Should a
    // change leave a list that a sort would still move, the changes after
    // it are applied plainly and the whole list is sorted.
    if (updates.size() == 1) {
      if (std::optional<SortedEdit> edit = PlanListChangeToSorted(
              updates.front().change, list_.Lines(), collator_)) {
        list_.CommitEdit(*edit);
        Broadcast();
        return;
      }
    }
    bool settled = true;
    LineList lines;
    const LineList* from = &list_.Lines();
    for (const Update& update : updates) {
      if (settled) {
        lines = ApplyListChangeToSorted(update.change, *from, collator_,
                                        nullptr, &settled);
      } else {
        ApplyListChange(update.change, lines, collator_);
      }
      from = &lines;
    }
    if (settled) {
      list_.CommitSorted(std::move(lines), true);
    } else {
      list_.Commit(std::move(lines));
    }
    Broadcast();
    return;
  }
  LineList lines = list_.Lines();
  bool proposed = false;
  bool changed = false;
  for (const Update& update : updates) {
    if (update.bare) {
      // An older client: the change its whole proposal makes, unless the
      // proposal is the one taken already (nothing was proposed since).
      if (std::optional<LineList> proposal = list_.ReadProposal()) {
        lines = MergedProposal(sender, std::move(*proposal), lines);
        proposed = true;
      }
    } else {
      ApplyListChange(update.change, lines, collator_);
      changed = true;
    }
  }
  // A proposal that holds just the published list (a newer client's
  // velta.tmp, say) changes nothing and is not published again.
  if (proposed && !changed &&
      SortListLines(lines, collator_) == list_.Lines()) {
    list_.SkipReadProposal();
    return;
  }
  if (!proposed && !changed) return;
  // The older client's lists stay: its next proposal may already have been
  // made on one it loaded before this publish.
  list_.Commit(std::move(lines));
  Broadcast();
  return;
}

void ScheduleServer::Broadcast() {
  // An empty list still makes every client reload: one empty line reads
  // as nothing, where an empty text would not be sent at all.
  std::shared_ptr<const std::string> text = list_.Text();
  if (text->empty()) text = std::make_shared<const std::string>("\r\n");
  std::vector<std::pair<int, int>> failed;  // socket, error
  const TClientList& clients = server_.Clients();
  for (int i = 0; i < clients.Count(); ++i) {
    const int socket = clients.Items(i);
    auto it = peers_.find(socket);
    if (it == peers_.end()) continue;
    Peer& peer = it->second;
    int error = 0;
    if (peer.framed) {
      error = peer.outbox->Append(EncodeFrame(kPublishedFrame));
    } else {
      error = peer.outbox->Send(text);
      peer.seen.push_back(list_.Text());
      if (peer.seen.size() > kSeenLists) peer.seen.erase(peer.seen.begin());
    }
    if (error != 0) failed.emplace_back(socket, error);
  }
  for (const auto& [socket, error] : failed) {
    auto it = peers_.find(socket);
    Drop(socket,
         SendFailureText(error, it != peers_.end() && it->second.sent_data));
  }
  if (OnPublished) OnPublished(text->size());
  // The history first: the web side shows it with the list that follows.
  if (recording_.id != 0) TellHistory();
  if (OnListPublished) OnListPublished(list_.Shared());
}

void ScheduleServer::TellSender(const Sender& sender, const std::string& what) {
  if (sender.address.empty()) return;
  SendNotice({sender.address}, what);
}

void ScheduleServer::Leaving(int socket) {
  const int count = server_.Clients().Count();
  SetStatus(count <= 1 ? listening_text_ : ConnectedCountText(count - 1));
  std::string address;
  auto it = peers_.find(socket);
  if (it != peers_.end()) {
    address = it->second.address;
    if (it->second.lone_timer != 0) loop_.StopTimer(it->second.lone_timer);
    peers_.erase(it);
  } else {
    address = server_.PeerAddress(socket);
  }
  auto row = std::find(rows_.begin(), rows_.end(), address);
  if (row == rows_.end()) return;
  const int index = static_cast<int>(row - rows_.begin());
  rows_.erase(row);
  if (OnRowRemoved) OnRowRemoved(index);
}

void ScheduleServer::Drop(int socket, const std::string& why) {
  if (!server_.Clients().Contains(socket)) return;
  auto it = peers_.find(socket);
  const std::string address = it != peers_.end() ? it->second.address : "";
  Leaving(socket);
  const Doing was = doing_;
  doing_ = Doing::kClosing;
  server_.Disconnect(socket);
  doing_ = was;
  if (OnWarning && !why.empty()) OnWarning(address + ": " + why);
}

void ScheduleServer::SetStatus(std::string status) {
  status_ = std::move(status);
  if (OnStatusChange) OnStatusChange(status_);
}

void ScheduleServer::ReportFileError(const std::string& message) {
  if (OnFileError) OnFileError(message);
}

}  // namespace velta
