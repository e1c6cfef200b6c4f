#include "net/tcp_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "net/winsock_errors.h"

namespace velta {

TTCPServer::TTCPServer(EventLoop& loop)
    : TCustomWSocket(loop, kTcpProtocol, kStreamSocket) {}

TTCPServer::~TTCPServer() {
  // The owner of the handlers may already be half gone; a failure while
  // closing is not reported to it.
  OnError = nullptr;
  OnData = nullptr;
  OnAccept = nullptr;
  OnClose = nullptr;
  Close();
}

void TTCPServer::Open() {
  if (State() != ssClosed) return;
  sockaddr_in address{};
  if (!ResolvePort(port_, &address)) return;
  const int fd =
      ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    ReportError(WinsockErrorFromErrno(errno));
    return;
  }
  SetSocketHandle(fd);
  // On Linux this only lets a restarted server bind while connections of
  // its predecessor linger in TIME_WAIT; a port that another socket holds
  // still fails with 10048.
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  int err = Window().Select(fd, kFdAccept, Handler());
  if (err == 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address),
                         sizeof(address)) != 0) {
    err = WinsockErrorFromErrno(errno);
  }
  if (err == 0 && ::listen(fd, SOMAXCONN) != 0) {
    err = WinsockErrorFromErrno(errno);
  }
  if (err != 0) {
    Window().Select(fd, 0, nullptr);
    ::close(fd);
    SetSocketHandle(-1);
    ReportError(err);
    return;
  }
  SetState(ssListening);
}

void TTCPServer::Close() {
  if (State() == ssNotReady || State() == ssClosed) return;
  std::weak_ptr<bool> life = LifeToken();
  std::vector<int> sockets;
  for (int i = 0; i < clients_.Count(); ++i)
    sockets.push_back(clients_.Items(i));
  for (int socket : sockets) {
    GracefulClose(&socket);
    if (life.expired()) return;
  }
  clients_.Clear();
  int listener = SocketHandle();
  GracefulClose(&listener);
  if (life.expired()) return;
  SetSocketHandle(listener);
  if (listener == -1) SetState(ssClosed);
}

void TTCPServer::SendText(int socket, const std::string& text) {
  SendTextOn(socket, 0, text);
}

std::string TTCPServer::ReceiveText(int socket) {
  return ReceiveTextOn(socket, 0);
}

void TTCPServer::Disconnect(int socket) {
  clients_.Remove(socket);
  GracefulClose(&socket);
}

void TTCPServer::AcceptOne() {
  int err = 0;
  const int socket = Window().Accept(SocketHandle(), &err);
  if (socket < 0) {
    // The connection may have been reset before it was taken; nothing
    // waits then, which is not a failure.
    if (err != kWsaEWouldBlock) ReportError(err);
    return;
  }
  err = Window().Select(socket, kFdRead | kFdClose, Handler());
  if (err == 0 && !SetOobInline(socket)) err = WinsockErrorFromErrno(errno);
  if (err != 0) {
    Window().Select(socket, 0, nullptr);
    ::close(socket);
    ReportError(err);
    return;
  }
  clients_.Add(socket);
  if (OnAccept) {
    TOnAccept handler = OnAccept;
    handler(this, socket);
  }
}

void TTCPServer::HandleEvent(int socket, long event, int error) {
  if (State() == ssClosed || State() == ssNotReady) return;
  switch (event) {
    case kFdAccept:
      if (error != 0) {
        ReportError(error);
      } else {
        AcceptOne();
      }
      return;
    case kFdRead:
      if (error != 0) {
        ReportError(error);
      } else if (OnData) {
        TOnData handler = OnData;
        handler(this, socket);
      }
      return;
    case kFdClose: {
      if (error == kWsaENetDown) {
        ReportError(error);
        return;
      }
      std::weak_ptr<bool> life = LifeToken();
      if (OnClose) {
        TOnClose handler = OnClose;
        handler(this, socket);
        if (life.expired()) return;
      }
      // A handler may already have disconnected it.
      if (clients_.Contains(socket)) Disconnect(socket);
      return;
    }
    default:
      if (error != 0) ReportError(error);
      return;
  }
}

}  // namespace velta
