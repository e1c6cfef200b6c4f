/*
 * Turns each accepted TCP connection into one telegram: Accepted opens a pending entry with a
 * serial and an idle timer, DataArrived appends what arrives, and the sender closing, the idle
 * timer firing or the text passing kMaxTelegramBytes all end in Finish. Finish removes the entry
 * before trimming the text to a whole-character CP932 prefix and handing it to OnTelegram.
 */
#include "client/telegram/telegram_listener.h"

#include <utility>

namespace velta {

TelegramListener::TelegramListener(EventLoop& loop, std::string port)
    : loop_(loop), server_(loop) {
  server_.SetPort(std::move(port));
  server_.OnError = [this](TCustomWSocket*, int error, const std::string&) {
    last_error_ = error;
  };
  server_.OnAccept = [this](TCustomWSocket*, int socket) { Accepted(socket); };
  server_.OnData = [this](TCustomWSocket*, int socket) { DataArrived(socket); };
  server_.OnClose = [this](TCustomWSocket*, int socket) { Closing(socket); };
}

TelegramListener::~TelegramListener() { Close(); }

bool TelegramListener::Open() {
  last_error_ = 0;
  server_.Open();
  return Listening();
}

void TelegramListener::Close() {
  for (const auto& [socket, pending] : pending_) {
    loop_.StopTimer(pending.idle_timer);
  }
  pending_.clear();
  server_.Close();
}

bool TelegramListener::Listening() const {
  return server_.State() == ssListening;
}

std::string TelegramListener::LocalPort() {
  return server_.LocalPort(server_.SocketHandle());
}

void TelegramListener::Accepted(int socket) {
  // Resetting matters when a socket number is reused: the fresh serial makes a timer left from an
  // earlier connection on that number do nothing in IdleExpired.
  Pending& pending = pending_[socket];
  pending = Pending{};
  pending.serial = next_serial_++;
  pending.address = server_.PeerAddress(socket);
  // The timer holds only a weak reference to life_, which dies with the listener, so a timer
  // firing after destruction calls nothing.
  std::weak_ptr<bool> life = life_;
  pending.idle_timer = loop_.StartTimer(
      idle_timeout_ms_, false, [this, life, socket, serial = pending.serial] {
        if (!life.expired()) IdleExpired(socket, serial);
      });
}

void TelegramListener::DataArrived(int socket) {
  auto it = pending_.find(socket);
  if (it == pending_.end()) {
    // Not a connection this listener reads (cannot happen while every
    // accepted one is pending); take the bytes so the socket stays quiet.
    server_.ReceiveText(socket);
    return;
  }
  it->second.text += server_.ReceiveText(socket);
  // The text may run past the bound and is cut in Finish; 9000 bytes of ASCII, for example, end as
  // 4096.
  if (it->second.text.size() > kMaxTelegramBytes) Finish(socket, true);
}

void TelegramListener::Closing(int socket) {
  auto it = pending_.find(socket);
  if (it == pending_.end()) return;
  // The sender has closed; what it wrote last may still wait unread.
  std::string& text = it->second.text;
  // Reading stops at the first empty chunk or once the text is over the bound, as anything further
  // would be cut anyway.
  while (text.size() <= kMaxTelegramBytes) {
    const std::string chunk = server_.ReceiveText(socket);
    if (chunk.empty()) break;
    text += chunk;
  }
  // The server component closes the connection once this handler returns.
  Finish(socket, false);
}

void TelegramListener::IdleExpired(int socket, std::uint64_t serial) {
  auto it = pending_.find(socket);
  if (it == pending_.end() || it->second.serial != serial) return;
  // Zeroed so Finish does not try to stop the timer that is firing now.
  it->second.idle_timer = 0;
  Finish(socket, true);
}

void TelegramListener::Finish(int socket, bool disconnect) {
  auto it = pending_.find(socket);
  if (it == pending_.end()) return;
  std::string text = std::move(it->second.text);
  const std::string address = std::move(it->second.address);
  if (it->second.idle_timer != 0) loop_.StopTimer(it->second.idle_timer);
  pending_.erase(it);
  text.resize(Cp932PrefixLength(text, kMaxTelegramBytes));
  if (disconnect) server_.Disconnect(socket);
  // A connection closed with nothing written yields no telegram. The handler is copied so it stays
  // alive even if the call replaces OnTelegram.
  if (!text.empty() && OnTelegram) {
    auto handler = OnTelegram;
    handler(text, address);
  }
}

}  // namespace velta
