#ifndef VELTA_CLIENT_SESSION_SERVER_SESSION_H_
#define VELTA_CLIENT_SESSION_SERVER_SESSION_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "client/common/main_window_shell.h"
#include "client/common/schedule_reloader.h"
#include "client/common/server_connection.h"
#include "schedule/change_history.h"
#include "schedule/cp932.h"
#include "schedule/list_change.h"
#include "schedule/server_frames.h"
#include "trust/folder_key.h"

namespace velta {

// The update notice a client sends after writing "velta.tmp".
inline constexpr char kUpdateNotice[] = "a";

// How long a new connection waits for the server's greeting; a server that
// sends none by then is an older one, which reads "velta.tmp".
inline constexpr int kGreetingWaitMs = 1500;

// Delays between attempts to reach the server again: 1 s, doubling, at most
// 30 s.
inline constexpr int kFirstRetryMs = 1000;
inline constexpr int kLongestRetryMs = 30000;

// The client's side of the update protocol: what the main window does on
// each event of its server connection. A server of this version greets the
// connection with a nonce; the session then asks for frames (the hello),
// signs each change with the folder's key (velta.key) and reloads
// "velta.lst" once per publish. With an older server, which greets no one,
// any bytes mean "the list has changed", and the dialogs still write their
// whole proposal to "velta.tmp" (WritesProposal).
//
// A client that cannot read the folder's key stays read-only and says why.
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

  // Connected: "<Host> のサーバーに <member> としてログインしました" (without
  // a member name "<Host> のサーバーにログインしました") in status field 1 (after a reconnection with "再接続しました: " before it),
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

  // Sends `change`: signed to a server of this version, as a change notice to an older one; while the kind of server
  // is not known yet, it waits for the greeting.
  void SendChange(const ListChange& change);
  // Whether the dialogs must write their whole proposal to "velta.tmp": not
  // for a server of this version, which takes the change itself.
  bool WritesProposal() const { return kind_ != Kind::kFramed; }
  // Whether the server greeted this connection.
  bool ServerSignsChanges() const { return kind_ == Kind::kFramed; }

  // Asks the server for its newest `count` changes; `done` gets them
  // (newest first), or nothing and a Japanese reason. Needs a server of
  // this version and the folder's key.
  void RequestHistory(
      int count,
      std::function<void(std::optional<std::vector<ChangeRecord>> records,
                         const std::string& why)>
          done);

  // The member's name as the settings give it (UTF-8); sent with every
  // change for the server's journal.
  std::function<std::string()> MemberName;

  // A change the server refused for good, or one it could not save: the
  // views have been loaded again without it. `why` is Japanese.
  std::function<void(const ListChange& change, const std::string& why)>
      OnChangeRefused;

  // The login text of status field 1 (UTF-8).
  std::string LoginText();

  // Runs `work` later on the event loop; the program binds a queued call
  // that also guards it. Unbound, the work runs at once.
  std::function<void(std::function<void()> work)> Defer;
  // Runs `work` after `delay_ms` on the event loop; the program binds a
  // timer. Unbound, no retry is made.
  std::function<void(int delay_ms, std::function<void()> work)> Later;

 private:
  enum class Kind { kUnknown, kFramed, kOlder };
  struct Sent {
    ListChange change;
    std::string payload;
    int attempts = 0;
  };

  void Lost(const std::string& status);
  void Attempt(std::uint64_t generation);
  void Reload();
  void Greeted(const ServerFrame& frame);
  void BecomeOlder();
  void ReadKey();
  void SendSigned(Sent sent);
  void Refused(std::uint64_t number, const std::string& why);

  ServerConnection& connection_;
  ScheduleReloader& reloader_;
  MainWindowShell& shell_;
  bool reload_pending_ = false;
  bool connected_ = false;
  bool was_connected_ = false;  // a later login is a reconnection
  int retry_ms_ = kFirstRetryMs;
  // Counts scheduled attempts; only the newest one runs.
  std::uint64_t retry_generation_ = 0;

  Kind kind_ = Kind::kUnknown;
  FrameReader frames_;
  std::string nonce_;
  std::uint64_t last_number_ = 0;
  KeyReading key_;
  // Signed notices not answered yet, by number.
  std::map<std::uint64_t, Sent> sent_;
  // Changes made before the server's kind was known.
  std::vector<ListChange> held_;
  // History requests not answered yet, by number.
  std::map<std::uint64_t,
           std::function<void(std::optional<std::vector<ChangeRecord>>,
                              const std::string&)>>
      history_requests_;
  Cp932Converter converter_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_SESSION_SERVER_SESSION_H_
