#ifndef VELTA_CLIENT_TELEGRAM_TELEGRAM_SENDER_H_
#define VELTA_CLIENT_TELEGRAM_TELEGRAM_SENDER_H_

#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "client/telegram/telegram_text.h"
#include "net/event_loop.h"
#include "net/tcp_client.h"

namespace velta {

// Sends telegrams: composes the text, converts it to CP932 and delivers it
// over one short connection (connect, send, close) to a recipient's port.
//
// `loop` must outlive the sender.
class TelegramSender {
 public:
  enum class Result {
    kSent,    // on its way; a later failure is told through OnFailed
    kBlank,   // the message was blank; nothing was sent
    kFailed,  // the connection failed at once; kPeerNotFoundMessage
  };

  explicit TelegramSender(EventLoop& loop, std::string port = kTelegramPort);
  TelegramSender(const TelegramSender&) = delete;
  TelegramSender& operator=(const TelegramSender&) = delete;

  // Sends `text` to `address` (a host name or dotted address) as from
  // `own_name`; all three are UTF-8. An empty own name sends in the name of
  // this machine. Throws EncodingError, before anything is sent, when the
  // composed text holds a character CP932 cannot hold. Never waits: the
  // look-up and the connection are made in the background, and a recipient
  // that cannot be reached is told later through OnFailed.
  Result Send(std::string_view address, std::string_view own_name,
              std::string_view text);

  // The clock that stamps telegrams; the local time unless replaced.
  void SetClock(std::function<TimeOfDay()> clock) { clock_ = std::move(clock); }
  // The machine name used without an own name; the system's host name unless
  // replaced.
  void SetHostName(std::function<std::string()> host_name) {
    host_name_ = std::move(host_name);
  }

  // Called when the connection of a send is reported established, with
  // "<local port>番として接続が完了しました " (UTF-8).
  std::function<void(const std::string& utf8)> OnConnected;
  // Called from the event loop when a telegram handed over by Send could not
  // be delivered (unknown name, refused, no answer in time), with the
  // telegram's text as it was given to Send (UTF-8).
  std::function<void(const std::string& text)> OnFailed;
  // Called with the CP932 bytes the recipient answered, if it ever does.
  std::function<void(const std::string& cp932)> OnAnswer;

  // The connection of the sends, to adjust its wait for a slow recipient.
  TTCPClient& Client() { return client_; }

 private:
  TTCPClient client_;
  std::string port_;
  std::function<TimeOfDay()> clock_ = CurrentTimeOfDay;
  std::function<std::string()> host_name_;
  bool failed_ = false;
  bool sending_ = false;
  // Texts still on their way, oldest first, to tell which one failed.
  std::deque<std::string> under_way_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_TELEGRAM_TELEGRAM_SENDER_H_
