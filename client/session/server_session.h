#ifndef VELTA_CLIENT_SESSION_SERVER_SESSION_H_
#define VELTA_CLIENT_SESSION_SERVER_SESSION_H_

#include <cstdint>
#include <functional>
#include <string>

#include "client/common/main_window_shell.h"
#include "client/common/schedule_reloader.h"
#include "client/common/server_connection.h"

namespace velta {

// The update notice a client sends after writing "velta.tmp".
inline constexpr char kUpdateNotice[] = "a";

// Delays between attempts to reach the server again: 1 s, doubling, at most
// 30 s.
inline constexpr int kFirstRetryMs = 1000;
inline constexpr int kLongestRetryMs = 30000;

// The client's side of the update protocol: what the main window does on
// each event of its server connection. Any bytes from the server mean "the
// list has changed": the client reloads "velta.lst".
//
// A lost or failed connection does not end the program: the window says
// that it is not connected, the commands that change shared files are
// turned off (MainWindowShell::SetConnected), and the session tries again
// after a growing delay until the server answers; then the list is loaded
// again.
//
// All references must outlive this object.
class ServerSession {
 public:
  ServerSession(ServerConnection& connection, ScheduleReloader& reloader,
                MainWindowShell& shell);

  // Connected: "<host>は <Host> (<Port>.<LocalPort>)にログインしました" in
  // status field 1 (after a reconnection with "再接続しました: " before it),
  // then the lists are loaded.
  void Connected();
  // Data: one receive, whose bytes are dropped, then the month view loads the
  // list and the other copies follow. The reload goes through Defer: pieces
  // of one broadcast that arrive together are all received first and cause
  // one reload.
  void DataArrived();
  // Closed by the server: the connection is closed, "Connection closed by
  // server!" noted, and a reconnection scheduled.
  void ClosedByServer();
  // Any error (not found, refused, timed out, a failed send): the
  // connection is closed and a reconnection scheduled.
  void Failed();

  // Tries again at once (the network came back, the settings changed).
  void RetryNow();
  // Leaves the standing connection and connects anew at once (the server
  // in the settings changed).
  void Restart();

  bool IsConnected() const { return connected_; }
  // The delay before the next attempt (ms).
  int NextRetryMs() const { return retry_ms_; }

  // Sends the update notice "a" on the connection.
  void SendUpdateNotice();

  // The login text of status field 1 (UTF-8).
  std::string LoginText();

  // Runs `work` later on the event loop; the program binds a queued call
  // that also guards it. Unbound, the work runs at once.
  std::function<void(std::function<void()> work)> Defer;
  // Runs `work` after `delay_ms` on the event loop; the program binds a
  // timer. Unbound, no retry is made.
  std::function<void(int delay_ms, std::function<void()> work)> Later;

 private:
  void Lost(const std::string& status);
  void Attempt(std::uint64_t generation);

  ServerConnection& connection_;
  ScheduleReloader& reloader_;
  MainWindowShell& shell_;
  bool reload_pending_ = false;
  bool connected_ = false;
  bool was_connected_ = false;  // a later login is a reconnection
  int retry_ms_ = kFirstRetryMs;
  // Counts scheduled attempts; only the newest one runs.
  std::uint64_t retry_generation_ = 0;
};

}  // namespace velta

#endif  // VELTA_CLIENT_SESSION_SERVER_SESSION_H_
