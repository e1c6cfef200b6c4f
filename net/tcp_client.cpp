#include "net/tcp_client.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "net/winsock_errors.h"

namespace velta {

TTCPClient::TTCPClient(EventLoop& loop) : TCustomWSocket(loop) {
  SetProtocol(6);
  SetSocketType(1);
}

TTCPClient::~TTCPClient() {
  // The owner of the handlers may already be half gone; a failure while
  // closing is not reported to it.
  OnError = nullptr;
  OnData = nullptr;
  OnConnect = nullptr;
  OnClose = nullptr;
  Close();
}

AsyncHandler TTCPClient::Handler() {
  return [this](int socket, long event, int error) {
    HandleEvent(socket, event, error);
  };
}

void TTCPClient::Open() {
  if (State() != ssClosed) return;
  sockaddr_in address{};
  if (!ResolveAddress(host_, port_, &address)) return;
  const int fd =
      ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    ReportError(WinsockErrorFromErrno(errno));
    return;
  }
  SetSocketHandle(fd);
  int err = Window().Select(fd, kFdRead | kFdConnect | kFdClose, Handler());
  if (err == 0 && !SetOobInline(fd)) err = WinsockErrorFromErrno(errno);
  if (err == 0) {
    err = Window().Connect(fd, reinterpret_cast<const sockaddr*>(&address),
                           sizeof(address));
  }
  if (err != 0) {
    // Cleaned up before the report, so a handler may simply Open again.
    Window().Select(fd, 0, nullptr);
    ::close(fd);
    SetSocketHandle(-1);
    ReportError(err);
    return;
  }
  ++connection_serial_;
  SetState(ssConnecting);
}

void TTCPClient::Close() {
  if (State() == ssNotReady || State() == ssClosed) return;
  std::weak_ptr<bool> life = LifeToken();
  int socket = SocketHandle();
  GracefulClose(&socket);
  if (life.expired()) return;
  SetSocketHandle(socket);
  if (socket == -1) SetState(ssClosed);
}

void TTCPClient::SendText(const std::string& text) {
  if (text.empty()) return;
  if (State() == ssConnecting && Window().ConnectPending(SocketHandle())) {
    const int err = Window().WaitConnected(SocketHandle(), connect_wait_ms_);
    if (err != 0) {
      ReportError(err);
      return;
    }
  }
  SendTextOn(SocketHandle(), 0, text);
}

std::string TTCPClient::ReceiveText() {
  return ReceiveTextOn(SocketHandle(), 0);
}

void TTCPClient::HandleEvent(int socket, long event, int error) {
  if (State() == ssClosed || State() == ssNotReady) return;
  std::weak_ptr<bool> life = LifeToken();
  // A handler may close this connection and open the next, which can get
  // the same descriptor number; the serial tells them apart.
  const std::uint64_t serial = connection_serial_;
  switch (event) {
    case kFdConnect: {
      if (error != 0) {
        ReportError(error);
        return;
      }
      const int err = Window().Select(socket, kFdRead | kFdClose, Handler());
      if (err != 0) {
        ReportError(err);
        return;
      }
      if (OnConnect) {
        TOnConnect handler = OnConnect;
        handler(this, socket);
        if (life.expired()) return;
      }
      // A handler that closed or replaced the connection keeps its state.
      if (State() == ssConnecting && connection_serial_ == serial) {
        SetState(ssConnected);
      }
      return;
    }
    case kFdRead:
      if (error != 0) {
        ReportError(error);
      } else if (OnData) {
        TOnData handler = OnData;
        handler(this, socket);
      }
      return;
    case kFdClose:
      if (error == kWsaENetDown) {
        ReportError(error);
        return;
      }
      if (OnClose) {
        TOnClose handler = OnClose;
        handler(this, socket);
        if (life.expired()) return;
      }
      if (connection_serial_ == serial) Close();
      return;
    default:
      if (error != 0) ReportError(error);
      return;
  }
}

}  // namespace velta
