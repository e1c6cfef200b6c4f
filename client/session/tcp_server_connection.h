#ifndef VELTA_CLIENT_SESSION_TCP_SERVER_CONNECTION_H_
#define VELTA_CLIENT_SESSION_TCP_SERVER_CONNECTION_H_

#include <functional>
#include <string>

#include "client/common/server_connection.h"
#include "client/session/server_session.h"
#include "net/event_loop.h"
#include "net/tcp_client.h"

namespace velta {

// The main window's server connection on a TTCPClient ("ClientSocket1").
class TcpServerConnection : public ServerConnection {
 public:
  // `loop` must outlive this object.
  explicit TcpServerConnection(EventLoop& loop);

  TTCPClient& Client() { return client_; }

  // Routes the client's connect, data, close and error events to `session`,
  // each run through `guard`, which reports what a handler raises (the
  // program's error guard). `session` must outlive this object or be
  // unrouted by destroying this object first.
  void RouteEventsTo(
      ServerSession& session,
      std::function<void(const std::function<void()>& handler)> guard);

  std::string Host() const override { return client_.Host(); }
  void SetHost(const std::string& host) override { client_.SetHost(host); }
  std::string Port() const override { return client_.Port(); }
  void SetPort(const std::string& port) override { client_.SetPort(port); }
  void Open() override { client_.Open(); }
  void Close() override { client_.Close(); }
  void SendText(const std::string& text) override { client_.SendText(text); }
  std::string ReceiveText() override { return client_.ReceiveText(); }
  std::string LocalHostName() override { return client_.LocalHostName(); }
  std::string LocalPort() override {
    return client_.LocalPort(client_.SocketHandle());
  }

 private:
  TTCPClient client_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_SESSION_TCP_SERVER_CONNECTION_H_
