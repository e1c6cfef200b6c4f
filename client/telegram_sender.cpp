/*
 * Sends one telegram per call over a fresh client connection: Send composes the text with the
 * clock and a host name, encodes it as CP932, then opens, sends and closes. The callbacks set in
 * the constructor carry the client's events back: an error marks the current send as failed, a
 * connect reports the local port through OnConnected, and a non-empty received text goes to
 * OnAnswer.
 */
#include "client/telegram_sender.h"

#include <utility>

#include "schedule/cp932.h"

namespace velta {

TelegramSender::TelegramSender(EventLoop& loop, std::string port)
    : client_(loop), port_(std::move(port)) {
  host_name_ = [this] { return client_.LocalHostName(); };
  client_.OnError = [this](TCustomWSocket*, int, const std::string&) {
    failed_ = true;
  };
  client_.OnConnect = [this](TCustomWSocket*, int socket) {
    if (OnConnected) {
      OnConnected(client_.LocalPort(socket) + "番として接続が完了しました ");
    }
  };
  client_.OnData = [this](TCustomWSocket*, int) {
    const std::string answer = client_.ReceiveText();
    if (!answer.empty() && OnAnswer) OnAnswer(answer);
  };
}

TelegramSender::Result TelegramSender::Send(std::string_view address,
                                            std::string_view own_name,
                                            std::string_view text) {
  if (IsBlankTelegram(text)) return Result::kBlank;
  // The local host name is looked up only when no own name is given; otherwise the composer gets
  // an empty host name.
  const std::string host_name = own_name.empty() ? host_name_() : "";
  const std::string telegram =
      EncodeCp932(ComposeMemberTelegram(clock_(), own_name, host_name, text));

  // Cleared before Open so that only errors reported from here on, during Open, SendText or Close,
  // decide this call's result.
  failed_ = false;
  client_.SetHost(std::string(address));
  client_.SetPort(port_);
  client_.Open();
  // A failed Open has already been reported; sending on no connection
  // would only report the same failure again.
  if (client_.State() == ssConnecting || client_.State() == ssConnected) {
    client_.SendText(telegram);
  }
  client_.Close();
  return failed_ ? Result::kFailed : Result::kSent;
}

}  // namespace velta
