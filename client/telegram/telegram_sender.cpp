/*
 * Sends each telegram over one short connection: Send composes and encodes it, then opens, sends
 * and closes at once. Failures the client reports during Send make it return kFailed; failures
 * reported later from the loop come through OnError, which pairs them with the oldest text still
 * under way.
 */
#include "client/telegram/telegram_sender.h"

#include <utility>

#include "schedule/cp932.h"

namespace velta {

TelegramSender::TelegramSender(EventLoop& loop, std::string port)
    : client_(loop), port_(std::move(port)) {
  host_name_ = [this] { return client_.LocalHostName(); };
  client_.OnError = [this](TCustomWSocket*, int, const std::string&) {
    // An error raised inside Send only marks failed_, so Send returns kFailed and OnFailed is not
    // also called for it.
    if (sending_) {
      failed_ = true;
      return;
    }
    std::string text;
    if (!under_way_.empty()) {
      text = std::move(under_way_.front());
      under_way_.pop_front();
    }
    if (OnFailed) OnFailed(text);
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
  const std::string host_name = own_name.empty() ? host_name_() : "";
  const std::string telegram =
      EncodeCp932(ComposeMemberTelegram(clock_(), own_name, host_name, text));

  failed_ = false;
  sending_ = true;
  client_.SetHost(std::string(address));
  client_.SetPort(port_);
  try {
    client_.Open();
  } catch (...) {
    // Cleared before rethrowing so later errors from the loop reach OnFailed again.
    sending_ = false;
    throw;
  }
  // A failed Open has already been reported; sending on no connection
  // would only report the same failure again.
  if (client_.State() == ssConnecting || client_.State() == ssConnected) {
    client_.SendText(telegram);
  }
  const std::size_t before = client_.DeliveriesUnderWay();
  client_.Close();
  sending_ = false;
  if (failed_) return Result::kFailed;
  // Forget texts whose delivery has ended without a failure.
  while (under_way_.size() > before) under_way_.pop_front();
  if (client_.DeliveriesUnderWay() > before) under_way_.emplace_back(text);
  return Result::kSent;
}

}  // namespace velta
