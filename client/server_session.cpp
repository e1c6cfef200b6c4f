#include "client/server_session.h"

#include "client/main_window_texts.h"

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
  shell_.SetStatusText(0, LoginText());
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
  // Closing first keeps the tray or an activation from starting new work
  // while the box is open; the window goes once the box is closed.
  shell_.CloseWindow();
  shell_.SetStatusText(0, kClosedByServerStatus);
  shell_.ShowMessage(ShellMessage::kError, kServerErrorMessage);
}

void ServerSession::Failed() {
  connection_.Close();
  if (shell_.WindowClosing()) return;
  // Closing first keeps a second error or an activation (the window regains
  // the focus when the dialog closes) from opening the connection again.
  shell_.CloseWindow();
  shell_.ShowMessage(ShellMessage::kError, kConnectionFailedMessage);
  shell_.ShowSettingsDialog();
}

void ServerSession::SendUpdateNotice() { connection_.SendText(kUpdateNotice); }

}  // namespace velta
