/*
 * Connects a TTCPClient's connect, data, close and error events to a ServerSession, optionally
 * running each handler through a caller-supplied guard. The rest of the connection interface
 * forwards straight to the client.
 */
#include "client/session/tcp_server_connection.h"

#include <utility>

namespace velta {

TcpServerConnection::TcpServerConnection(EventLoop& loop) : client_(loop) {}

void TcpServerConnection::RouteEventsTo(
    ServerSession& session,
    std::function<void(const std::function<void()>& handler)> guard) {
  // The guard is moved into `run`, and each event callback holds its own copy of `run`. With no
  // guard, the handler is called directly.
  auto run = [guard = std::move(guard)](std::function<void()> handler) {
    if (guard) {
      guard(handler);
    } else {
      handler();
    }
  };
  // The socket and code arguments are ignored; only the kind of event decides which session method
  // runs.
  client_.OnConnect = [&session, run](TCustomWSocket*, int) {
    run([&session] { session.Connected(); });
  };
  client_.OnData = [&session, run](TCustomWSocket*, int) {
    run([&session] { session.DataArrived(); });
  };
  client_.OnClose = [&session, run](TCustomWSocket*, int) {
    run([&session] { session.ClosedByServer(); });
  };
  client_.OnError = [&session, run](TCustomWSocket*, int, const std::string&) {
    run([&session] { session.Failed(); });
  };
}

}  // namespace velta
