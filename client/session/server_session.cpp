#include "client/session/server_session.h"

#include <algorithm>
#include <stdexcept>

#include "client/common/main_window_texts.h"

namespace velta {

ServerSession::ServerSession(ServerConnection& connection,
                             ScheduleReloader& reloader, MainWindowShell& shell)
    : connection_(connection), reloader_(reloader), shell_(shell) {}

std::string ServerSession::LoginText() {
  return connection_.LocalHostName() + "は " + connection_.Host() + " (" +
         connection_.Port() + "." + connection_.LocalPort() + kLoggedInSuffix;
}

void ServerSession::Connected() {
  if (shell_.WindowClosing()) return;
  const bool again = was_connected_;
  connected_ = true;
  was_connected_ = true;
  retry_ms_ = kFirstRetryMs;
  ++retry_generation_;  // a pending attempt is no longer needed
  shell_.SetConnected(true);
  shell_.SetStatusText(0, (again ? kReconnectedPrefix : "") + LoginText());
  reloader_.Connected();
}

void ServerSession::DataArrived() {
  connection_.ReceiveText();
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
