#ifndef VELTA_CLIENT_TELEGRAM_TELEGRAM_LISTENER_H_
#define VELTA_CLIENT_TELEGRAM_TELEGRAM_LISTENER_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "client/telegram/telegram_text.h"
#include "net/event_loop.h"
#include "net/tcp_server.h"

namespace velta {

// Receives telegrams: listens on a port and turns each accepted connection
// into one telegram, the bytes the sender wrote before it closed.
//
// A telegram is at most kMaxTelegramBytes long. A sender that writes more
// gets its text cut there, never inside a double-byte character, and its
// connection closed. A sender that stays silent for IdleTimeoutMs without
// closing gets what it wrote so far delivered and its connection closed, so
// no connection holds a descriptor for ever.
//
// `loop` must outlive the listener.
class TelegramListener {
 public:
  static constexpr std::size_t kMaxTelegramBytes = 4096;
  static constexpr int kDefaultIdleTimeoutMs = 30000;

  explicit TelegramListener(EventLoop& loop, std::string port = kTelegramPort);
  TelegramListener(const TelegramListener&) = delete;
  TelegramListener& operator=(const TelegramListener&) = delete;
  ~TelegramListener();

  // Called with the CP932 bytes of each complete telegram, never empty, and
  // the dotted address it came from. The handler must not destroy the
  // listener.
  std::function<void(const std::string& cp932, const std::string& address)>
      OnTelegram;

  // Starts listening. Returns false when the port cannot be opened;
  // LastError then holds the Windows Sockets error number.
  bool Open();
  // Stops listening and drops the connections still being read.
  void Close();

  bool Listening() const;
  int LastError() const { return last_error_; }
  // The port actually listened on (useful after listening on port "0").
  std::string LocalPort();
  // Connections whose telegram is still being read.
  std::size_t PendingConnections() const { return pending_.size(); }

  int IdleTimeoutMs() const { return idle_timeout_ms_; }
  void SetIdleTimeoutMs(int ms) { idle_timeout_ms_ = ms; }

 private:
  struct Pending {
    std::string text;
    std::string address;  // the sender's, as at acceptance
    TimerId idle_timer = 0;
    std::uint64_t serial = 0;
  };

  void Accepted(int socket);
  void DataArrived(int socket);
  void Closing(int socket);
  void IdleExpired(int socket, std::uint64_t serial);
  // Ends the connection's telegram: removes it from the pending ones,
  // closes the connection when `disconnect`, and delivers its text.
  void Finish(int socket, bool disconnect);

  EventLoop& loop_;
  TTCPServer server_;
  std::unordered_map<int, Pending> pending_;
  std::uint64_t next_serial_ = 1;
  int idle_timeout_ms_ = kDefaultIdleTimeoutMs;
  int last_error_ = 0;
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
};

}  // namespace velta

#endif  // VELTA_CLIENT_TELEGRAM_TELEGRAM_LISTENER_H_
