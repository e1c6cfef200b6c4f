#include "client/session/server_session.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "client/common/main_window_texts.h"
#include "trust/notice_mac.h"

namespace velta {

ServerSession::ServerSession(ServerConnection& connection,
                             ScheduleReloader& reloader, MainWindowShell& shell)
    : connection_(connection), reloader_(reloader), shell_(shell) {}

std::string ServerSession::LoginText() {
  std::string text = connection_.Host() + " のサーバーに";
  const std::string member = MemberName ? MemberName() : std::string();
  if (!member.empty()) text += " " + member + " として";
  return text + kLoggedInSuffix;
}

void ServerSession::Connected() {
  if (shell_.WindowClosing()) return;
  const bool again = was_connected_;
  connected_ = true;
  was_connected_ = true;
  retry_ms_ = kFirstRetryMs;
  const std::uint64_t generation = ++retry_generation_;  // no retry needed
  kind_ = Kind::kUnknown;
  frames_ = FrameReader();
  nonce_.clear();
  last_number_ = 0;
  sent_.clear();
  shell_.SetConnected(true);
  shell_.SetStatusText(0, (again ? kReconnectedPrefix : "") + LoginText());
  reloader_.Connected();
  if (!Later) return;
  // A server of this version greets at once; changes made meanwhile wait
  // for it, or for this long, after which the server counts as an older one.
  Later(kGreetingWaitMs, [this, generation] {
    if (generation == retry_generation_ && connected_ &&
        kind_ == Kind::kUnknown) {
      BecomeOlder();
    }
  });
}

void ServerSession::DataArrived() {
  // Everything that is there is taken now: a broadcast of many pieces
  // costs one reload, not one per piece.
  std::size_t received = 0;
  for (int i = 0; i < 4096; ++i) {
    const std::string got = connection_.ReceiveText();
    frames_.Append(got);
    received += got.size();
    if (got.size() < 1024) break;
  }
  if (shell_.WindowClosing()) return;
  if (kind_ == Kind::kUnknown && frames_.Buffered() > 0) {
    // An older server's first bytes are a list text, never a frame.
    ServerFrame first;
    FrameReader peek = frames_;
    if (peek.Next(first) == FrameReader::Item::kOther) BecomeOlder();
  }
  if (kind_ == Kind::kOlder || (kind_ == Kind::kUnknown && received == 0)) {
    // Any bytes from an older server mean "the list changed".
    frames_ = FrameReader();
    Reload();
    return;
  }
  ServerFrame frame;
  for (FrameReader::Item item;
       (item = frames_.Next(frame)) != FrameReader::Item::kNone;) {
    if (item == FrameReader::Item::kOther) {
      Reload();  // a list text sent before the hello was taken
      continue;
    }
    auto number = [&frame]() -> std::uint64_t {
      return frame.fields.empty() ? 0 : std::strtoull(frame.fields[0].c_str(),
                                                      nullptr, 10);
    };
    switch (frame.kind) {
      case kGreetingFrame:
        Greeted(frame);
        break;
      case kPublishedFrame:
        Reload();
        break;
      case kTakenFrame:
        sent_.erase(number());
        break;
      case kFailedFrame:
        // Not saved: the views lose the change again; the change tracker
        // still names it when no list shows it.
        sent_.erase(number());
        Reload();
        break;
      case kRefusedFrame:
        if (auto it = history_requests_.find(number());
            it != history_requests_.end()) {
          auto done = std::move(it->second);
          history_requests_.erase(it);
          done(std::nullopt,
               frame.fields.size() > 1 && frame.fields[1] == kRefusedJournal
                   ? "サーバーが変更履歴を読めません"
                   : "サーバーに受け付けられませんでした（共有フォルダの鍵を"
                     "確かめてください）");
          break;
        }
        Refused(number(), frame.fields.size() > 1 ? frame.fields[1] : "");
        break;
      case kHistoryFrame:
        if (auto it = history_requests_.find(number());
            it != history_requests_.end()) {
          auto done = std::move(it->second);
          history_requests_.erase(it);
          std::optional<std::vector<ChangeRecord>> records =
              DecodeHistory(frame.body, converter_);
          done(std::move(records),
               records ? "" : "サーバーからの変更履歴が読み取れません");
        }
        break;
      default:
        break;
    }
    if (shell_.WindowClosing()) return;
  }
}

void ServerSession::Reload() {
  if (shell_.WindowClosing() || reload_pending_) return;
  if (!Defer) {
    reloader_.BroadcastReceived();
    return;
  }
  reload_pending_ = true;
  Defer([this] {
    reload_pending_ = false;
    if (!shell_.WindowClosing()) reloader_.BroadcastReceived();
  });
}

void ServerSession::Greeted(const ServerFrame& frame) {
  if (kind_ == Kind::kOlder || frame.fields.size() < 2 ||
      frame.fields[0] != kProtocolVersion ||
      frame.fields[1].size() != kNonceHexDigits) {
    return;
  }
  kind_ = Kind::kFramed;
  nonce_ = frame.fields[1];
  connection_.SendText(std::string(kClientHello));
  ReadKey();
  // The list as of the connection's acceptance: a publish made while the
  // connection waited to be accepted reached it through no broadcast.
  Reload();
  for (ListChange& change : std::exchange(held_, {})) SendChange(change);
}

void ServerSession::BecomeOlder() {
  kind_ = Kind::kOlder;
  shell_.SetReadOnly("");
  for (ListChange& change : std::exchange(held_, {})) SendChange(change);
}

void ServerSession::ReadKey() {
  key_ = ReadFolderKey(reloader_.Folder());
  if (key_.key) {
    shell_.SetReadOnly("");
    return;
  }
  const std::string why = "共有フォルダの鍵（" + key_.problem +
                          "）のため、予定表は読み取り専用です";
  shell_.SetReadOnly(why);
  shell_.SetStatusText(0, why);
}

void ServerSession::SendChange(const ListChange& change) {
  switch (kind_) {
    case Kind::kUnknown:
      held_.push_back(change);
      return;
    case Kind::kOlder:
      connection_.SendText(EncodeChangeNotice(change));
      return;
    case Kind::kFramed: {
      std::string member;
      try {
        if (MemberName) member = converter_.FromUtf8(MemberName());
      } catch (const EncodingError&) {
        // Only the journal misses the name; the change itself goes.
      }
      if (member.find_first_of("\r\n") != std::string::npos) member.clear();
      SendSigned(Sent{change, EncodeSignedPayload({change, member, change.road}),
                      0});
      return;
    }
  }
}

void ServerSession::RequestHistory(
    int count,
    std::function<void(std::optional<std::vector<ChangeRecord>>,
                       const std::string&)>
        done) {
  if (!connected_ || kind_ != Kind::kFramed) {
    done(std::nullopt, kind_ == Kind::kOlder
                           ? "このサーバーは変更履歴を記録していません"
                           : "サーバーに接続していません");
    return;
  }
  if (!key_.key) {
    done(std::nullopt, "共有フォルダの鍵（" + key_.problem + "）がありません");
    return;
  }
  const std::uint64_t number = ++last_number_;
  connection_.SendText(SignNotice(
      *key_.key, nonce_, number,
      EncodeSignedPayload({{}, {}, {}, std::min(count, kMaxHistoryRequest)})));
  history_requests_[number] = std::move(done);
}

void ServerSession::SendSigned(Sent sent) {
  if (!key_.key) {
    // Read-only: nothing may reach the server; the views go back to the
    // published list.
    if (OnChangeRefused) OnChangeRefused(sent.change, key_.problem);
    Reload();
    return;
  }
  const std::uint64_t number = ++last_number_;
  ++sent.attempts;
  connection_.SendText(SignNotice(*key_.key, nonce_, number, sent.payload));
  sent_[number] = std::move(sent);
}

void ServerSession::Refused(std::uint64_t number, const std::string& why) {
  auto it = sent_.find(number);
  if (it == sent_.end()) return;
  Sent sent = std::move(it->second);
  sent_.erase(it);
  if (why == kRefusedMac || why == kRefusedNoKey) {
    // The key may have been made anew since it was read: read it again and
    // send once more with it.
    const std::optional<FolderKey> used = key_.key;
    ReadKey();
    if (key_.key && key_.key != used && sent.attempts < 3) {
      SendSigned(std::move(sent));
      return;
    }
  }
  std::string reason;
  if (why == kRefusedMac) {
    reason = "共有フォルダの鍵（velta.key）がサーバーの鍵と合いません";
  } else if (why == kRefusedNoKey) {
    reason = "サーバーが共有フォルダの鍵を使えません";
  } else if (why == kRefusedReplay) {
    reason = "同じ通知が二度届きました";
  } else {
    reason = "通知の形式が正しくありません";
  }
  Reload();
  if (OnChangeRefused) OnChangeRefused(sent.change, reason);
}

void ServerSession::ClosedByServer() {
  connection_.Close();
  if (shell_.WindowClosing()) return;
  Lost(kNotConnectedStatus);
}

void ServerSession::Failed() {
  connection_.Close();
  if (shell_.WindowClosing()) return;
  Lost(kNotConnectedStatus);
}

void ServerSession::Lost(const std::string& status) {
  // A connection that stood, and was lost, is tried again at once first;
  // repeated failures wait longer each time.
  const bool stood = connected_;
  connected_ = false;
  for (auto& [number, done] : std::exchange(history_requests_, {})) {
    done(std::nullopt, "サーバーとの接続が切れました");
  }
  shell_.SetConnected(false);
  shell_.SetStatusText(0, status);
  if (!Later) return;
  const int delay = stood ? 0 : retry_ms_;
  if (!stood) retry_ms_ = std::min(retry_ms_ * 2, kLongestRetryMs);
  const std::uint64_t generation = ++retry_generation_;
  Later(delay, [this, generation] { Attempt(generation); });
}

void ServerSession::Attempt(std::uint64_t generation) {
  if (generation != retry_generation_ || connected_ || shell_.WindowClosing()) {
    return;
  }
  try {
    connection_.Open();
  } catch (const std::invalid_argument& e) {
    // A port text that is no port: trying again cannot help; the settings
    // dialog can.
    shell_.SetStatusText(0, e.what());
  }
}

void ServerSession::RetryNow() {
  if (connected_ || shell_.WindowClosing()) return;
  retry_ms_ = kFirstRetryMs;
  Attempt(++retry_generation_);
}

void ServerSession::Restart() {
  connection_.Close();
  if (shell_.WindowClosing()) return;
  connected_ = false;
  shell_.SetConnected(false);
  shell_.SetStatusText(0, kNotConnectedStatus);
  retry_ms_ = kFirstRetryMs;
  Attempt(++retry_generation_);
}

void ServerSession::SendUpdateNotice() { connection_.SendText(kUpdateNotice); }

}  // namespace velta
