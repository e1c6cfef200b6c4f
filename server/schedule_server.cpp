#include "server/schedule_server.h"

#include <sys/socket.h>

#include <algorithm>
#include <utility>

#include "net/winsock_errors.h"
#include "schedule/file_error.h"
#include "schedule/file_names.h"
#include "schedule/list_sort.h"
#include "server/server_texts.h"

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
}

ScheduleServer::~ScheduleServer() {
  peers_.clear();
  doing_ = Doing::kClosing;
  server_.Close();
}

void ScheduleServer::StartListening() {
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
  SetStatus(listening_text_);
}

void ScheduleServer::StopListening() {
  peers_.clear();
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
  Peer& peer = peers_[socket];
  peer.address = server_.PeerAddress(socket);
  peer.received = 0;
  peer.outbox =
      std::make_unique<PeerOutbox>(loop_, socket, [this, socket](int error) {
        auto it = peers_.find(socket);
        Drop(socket, SendFailureText(
                         error, it != peers_.end() && it->second.received > 0));
      });
  const std::string address = peer.address;
  // The rows and the status are brought up to date before anything can
  // open a message box, whose nested event loop could deliver this
  // client's close first.
  SetStatus(ConnectedCountText(server_.Clients().Count()));
  rows_.push_back(address);
  if (OnRowAdded) OnRowAdded(address);
  try {
    buffer_ = LoadLines(folder_ / kListFileName);
  } catch (const FileError& e) {
    ReportFileError(e.what());
  }
}

void ScheduleServer::DataArrived(int socket) {
  auto it = peers_.find(socket);
  if (it == peers_.end()) return;
  doing_ = Doing::kClientIo;
  error_code_ = 0;
  std::size_t received = 0;
  for (;;) {
    const std::size_t got = server_.ReceiveText(socket).size();
    received += got;
    it->second.received += got;
    if (got < TCustomWSocket::kReceiveBufferSize ||
        it->second.received > kMaxNoticeBytes) {
      break;
    }
  }
  doing_ = Doing::kNothing;
  if (error_code_ != 0) {
    Drop(socket, "受信に失敗したため切断しました " +
                     ErrorDetail(error_code_, error_message_));
    return;
  }
  if (it->second.received > kMaxNoticeBytes) {
    Drop(socket, "更新通知として多すぎるデータを受け取ったため切断しました");
    return;
  }
  if (received > 0) Publish();
}

void ScheduleServer::Closing(int socket) { Leaving(socket); }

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

void ScheduleServer::Publish() {
  LineList lines;
  try {
    lines = LoadLines(folder_ / kProposedListFileName);
    SaveLines(folder_ / kListFileName, SortListLines(lines, collator_));
  } catch (const FileError& e) {
    ReportFileError(e.what());
    return;
  }
  buffer_ = std::move(lines);
  auto text = std::make_shared<const std::string>(JoinLines(buffer_));
  if (!text->empty()) {
    std::vector<std::pair<int, int>> failed;  // socket, error
    const TClientList& clients = server_.Clients();
    for (int i = 0; i < clients.Count(); ++i) {
      const int socket = clients.Items(i);
      auto it = peers_.find(socket);
      if (it == peers_.end()) continue;
      const int error = it->second.outbox->Send(text);
      if (error != 0) failed.emplace_back(socket, error);
    }
    for (const auto& [socket, error] : failed) {
      auto it = peers_.find(socket);
      Drop(socket, SendFailureText(
                       error, it != peers_.end() && it->second.received > 0));
    }
  }
  if (OnPublished) OnPublished(text->size());
}

void ScheduleServer::Leaving(int socket) {
  const int count = server_.Clients().Count();
  SetStatus(count <= 1 ? listening_text_ : ConnectedCountText(count - 1));
  std::string address;
  auto it = peers_.find(socket);
  if (it != peers_.end()) {
    address = it->second.address;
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
