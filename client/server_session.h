#ifndef VELTA_CLIENT_SERVER_SESSION_H_
#define VELTA_CLIENT_SERVER_SESSION_H_

#include <functional>
#include <string>

#include "client/main_window_shell.h"
#include "client/schedule_reloader.h"
#include "client/server_connection.h"

namespace velta {

// The update notice a client sends after writing "velta.tmp".
inline constexpr char kUpdateNotice[] = "a";

// The client's side of the update protocol: what the main window does on
// each event of its server connection. Any bytes from the server mean "the
// list has changed": the client reloads "velta.lst". A close or an error
// ends the program; the client never reconnects by itself.
//
// All references must outlive this object.
class ServerSession {
 public:
  ServerSession(ServerConnection& connection, ScheduleReloader& reloader,
                MainWindowShell& shell);

  // Connected: "<host>は <Host> (<Port>.<LocalPort>)にログインしました" in
  // status field 1, then the lists are loaded.
  void Connected();
  // Data: one receive, whose bytes are dropped, then the month view loads the
  // list and the other copies follow. The reload goes through Defer: pieces
  // of one broadcast that arrive together are all received first and cause
  // one reload.
  void DataArrived();
  // Closed by the server: the connection is closed, "Connection closed by
  // server!" shown in the status bar and "サーバーエラーです。クローズします"
  // in an error box, and the window closes.
  void ClosedByServer();
  // Any error (not found, refused, a failed send): the connection is closed
  // so that no further event arrives while the boxes are open; then
  // "接続が確立されませんでした", the settings dialog, and the window closes.
  void Failed();

  // Sends the update notice "a" on the connection.
  void SendUpdateNotice();

  // The login text of status field 1 (UTF-8).
  std::string LoginText();

  // Runs `work` later on the event loop; the program binds a queued call
  // that also guards it. Unbound, the work runs at once.
  std::function<void(std::function<void()> work)> Defer;

 private:
  ServerConnection& connection_;
  ScheduleReloader& reloader_;
  MainWindowShell& shell_;
  bool reload_pending_ = false;
};

}  // namespace velta

#endif  // VELTA_CLIENT_SERVER_SESSION_H_
