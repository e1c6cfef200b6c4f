/*
 * Drives one outgoing TCP connection through its steps: Open resolves the protocol and port,
 * starts a deadline timer, then either connects at once to a dotted address or starts a HostLookup
 * whose result comes back through LookedUp. Connect creates a non-blocking socket and registers it
 * with the window's selector, whose connect, read and close notices arrive in HandleEvent.
 * FailAttempt and TimedOut abandon an attempt. When Close meets an attempt under way with text
 * waiting, it hands both to a courier TTCPClient kept in couriers_, which sends the text, closes
 * itself and has its owner drop it through a posted task.
 */
#include "net/tcp_client.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "net/winsock_errors.h"

namespace velta {

TTCPClient::TTCPClient(EventLoop& loop)
    : TCustomWSocket(loop, kTcpProtocol, kStreamSocket) {}

TTCPClient::~TTCPClient() {
  // The owner of the handlers may already be half gone; a failure while
  // closing is not reported to it. Texts still on their way are dropped.
  OnError = nullptr;
  OnData = nullptr;
  OnConnect = nullptr;
  OnClose = nullptr;
  on_finished_ = nullptr;
  waiting_text_.clear();
  // Each courier's destructor clears its own waiting text before its Close, so destroying the
  // couriers here starts no further hand-over.
  couriers_.clear();
  // waiting_text_ is already empty, so this Close never creates a courier for a component that is
  // being destroyed.
  Close();
}

void TTCPClient::Open() {
  // Opening a component that is connecting or connected does nothing and reports nothing.
  if (State() != ssClosed) return;
  std::string protocol_name;
  // PortNumber looks the service up per protocol, so the protocol's name is needed first; an
  // unknown protocol reports kWsaNoData and leaves the component ssClosed.
  if (!NameResolver().ProtocolName(Protocol(), &protocol_name)) {
    ReportError(kWsaNoData);
    return;
  }
  address_ = sockaddr_in{};
  address_.sin_family = AF_INET;
  address_.sin_port = PortNumber(port_, protocol_name);  // may throw
  waiting_text_.clear();
  // Bumping the serial makes timers and handler checks that belong to the previous connection see
  // a mismatch and do nothing.
  ++connection_serial_;
  SetState(ssConnecting);
  // One deadline covers both the look-up and the connect: with the default 3000 ms, a look-up
  // taking 1000 ms leaves the connect 2000 ms.
  StartTimer(Clock::now() + std::chrono::milliseconds(connect_wait_ms_));
  // A dotted address needs no look-up (255.255.255.255 is looked up).
  const in_addr_t dotted = ::inet_addr(host_.c_str());
  if (dotted != INADDR_NONE) {
    address_.sin_addr.s_addr = dotted;
    Connect(address_);
    return;
  }
  attempt_ = Attempt::kLookingUp;
  // lookup_ owns the look-up, so resetting it is how Close, FailAttempt, HandOver and LookedUp
  // give it up.
  lookup_ = std::make_unique<HostLookup>(
      Window().Loop(), NameResolver(), host_,
      [this](int error, std::uint32_t address) { LookedUp(error, address); });
}

void TTCPClient::LookedUp(int error, std::uint32_t address) {
  lookup_.reset();
  // A result arriving after Close, a timeout or a hand-over finds attempt_ no longer kLookingUp
  // and is ignored.
  if (attempt_ != Attempt::kLookingUp) return;
  if (error != 0) {
    FailAttempt(error);
    return;
  }
  address_.sin_addr.s_addr = address;
  Connect(address_);
}

void TTCPClient::Connect(const sockaddr_in& address) {
  // SOCK_NONBLOCK lets the connect return at once; its outcome arrives later as a kFdConnect
  // notice in HandleEvent.
  const int fd =
      ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    FailAttempt(WinsockErrorFromErrno(errno));
    return;
  }
  SetSocketHandle(fd);
  // The socket is registered for connect, read and close notices before the connect starts; a
  // failure in any of these three steps goes through FailAttempt, which deregisters and closes the
  // descriptor again.
  int err = Window().Select(fd, kFdRead | kFdConnect | kFdClose, Handler());
  if (err == 0 && !SetOobInline(fd)) err = WinsockErrorFromErrno(errno);
  if (err == 0) {
    err = Window().Connect(fd, reinterpret_cast<const sockaddr*>(&address),
                           sizeof(address));
  }
  if (err != 0) {
    FailAttempt(err);
    return;
  }
  // Only from here does SendText queue text for a dotted address; until then attempt_ is still
  // kIdle on that path.
  attempt_ = Attempt::kConnecting;
}

void TTCPClient::FailAttempt(int error) {
  // Cleaned up before the report, so a handler may simply Open again.
  StopTimer();
  lookup_.reset();
  waiting_text_.clear();
  const int fd = SocketHandle();
  if (fd >= 0) {
    // The selector drops its registration before the descriptor is closed and its number becomes
    // free for reuse.
    Window().Select(fd, 0, nullptr);
    ::close(fd);
    SetSocketHandle(-1);
  }
  attempt_ = Attempt::kIdle;
  SetState(ssClosed);
  // ReportError runs user code that may destroy this component; the weak token tells afterwards
  // whether members may still be touched.
  std::weak_ptr<bool> life = LifeToken();
  ReportError(error);
  // A failed courier still tells its owner it is finished, so the owner removes it.
  if (!life.expired() && close_when_sent_ && on_finished_) on_finished_();
}

void TTCPClient::StartTimer(Clock::time_point deadline) {
  StopTimer();
  deadline_ = deadline;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - Clock::now());
  // A deadline already past gives a 0 ms timer instead of a negative one.
  const int ms = left.count() > 0 ? static_cast<int>(left.count()) : 0;
  std::weak_ptr<bool> life = LifeToken();
  const std::uint64_t serial = connection_serial_;
  timer_ = Window().Loop().StartTimer(ms, false, [this, life, serial] {
    // The captured serial makes a firing that belongs to an earlier Open do nothing.
    if (life.expired() || serial != connection_serial_) return;
    // timer_ is cleared first so the StopTimer inside FailAttempt does not try to stop a timer
    // that has already fired.
    timer_ = 0;
    TimedOut();
  });
}

void TTCPClient::StopTimer() {
  if (timer_ != 0) Window().Loop().StopTimer(timer_);
  timer_ = 0;
}

void TTCPClient::TimedOut() {
  // A connection already made or failed ignores a late timeout.
  if (attempt_ == Attempt::kLookingUp || attempt_ == Attempt::kConnecting) {
    FailAttempt(kWsaETimedOut);
  }
}

void TTCPClient::Close() {
  if (attempt_ == Attempt::kLookingUp || attempt_ == Attempt::kConnecting) {
    // Text queued while connecting must still go out, so the attempt and the text move to a
    // courier before the rest of Close tears this component's state down.
    if (!waiting_text_.empty()) HandOver();
  }
  StopTimer();
  lookup_.reset();
  waiting_text_.clear();
  attempt_ = Attempt::kIdle;
  // A component still ssConnecting continues: after a hand-over, or during a look-up, there is no
  // socket and it becomes ssClosed directly.
  if (State() == ssNotReady || State() == ssClosed) return;
  std::weak_ptr<bool> life = LifeToken();
  int socket = SocketHandle();
  if (socket == -1) {
    SetState(ssClosed);
    return;
  }
  // GracefulClose may run handlers; it leaves -1 in `socket` once the socket is fully closed,
  // otherwise the handle stays recorded and the state unchanged.
  GracefulClose(&socket);
  if (life.expired()) return;
  SetSocketHandle(socket);
  if (socket == -1) SetState(ssClosed);
}

void TTCPClient::HandOver() {
  // The courier is set up by hand rather than through Open, so no protocol or port look-up runs
  // again.
  auto courier = std::make_unique<TTCPClient>(Window().Loop());
  TTCPClient* raw = courier.get();
  raw->SetResolver(&NameResolver());
  raw->host_ = host_;
  raw->port_ = port_;
  raw->connect_wait_ms_ = connect_wait_ms_;
  // close_when_sent_ makes the courier close after sending and call on_finished_ on success or
  // failure alike.
  raw->close_when_sent_ = true;
  // The courier speaks for this component: its failure and its connection
  // are reported here, as they would have been without the hand-over.
  std::weak_ptr<bool> life = LifeToken();
  raw->OnError = [this, life](TCustomWSocket*, int error, const std::string&) {
    if (!life.expired()) ReportError(error);
  };
  raw->OnConnect = [this, life](TCustomWSocket*, int socket) {
    if (life.expired() || !OnConnect) return;
    TOnConnect handler = OnConnect;
    handler(this, socket);
  };
  // Removal is posted because on_finished_ runs inside the courier's own methods; destroying it
  // there would free an object whose method is still running.
  raw->on_finished_ = [this, life, raw] {
    if (life.expired()) return;
    Window().Loop().Post([this, life, raw] {
      if (life.expired()) return;
      couriers_.remove_if([raw](const auto& c) { return c.get() == raw; });
    });
  };
  raw->waiting_text_ = std::move(waiting_text_);
  waiting_text_.clear();
  raw->address_ = address_;
  // Set before StartTimer, which captures the serial, so the courier's own timer and HandleEvent
  // checks match.
  raw->connection_serial_ = 1;
  raw->SetState(ssConnecting);
  // The courier keeps the original deadline, so the hand-over does not lengthen the connect time.
  raw->StartTimer(deadline_);
  if (attempt_ == Attempt::kLookingUp) {
    // The look-up under way is dropped; the courier makes its own.
    lookup_.reset();
    raw->attempt_ = Attempt::kLookingUp;
    raw->lookup_ =
        std::make_unique<HostLookup>(Window().Loop(), NameResolver(), host_,
                                     [raw](int error, std::uint32_t address) {
                                       raw->LookedUp(error, address);
                                     });
  } else {
    const int fd = SocketHandle();
    Window().Select(fd, 0, nullptr);
    SetSocketHandle(-1);
    // A socket already connecting moves as a descriptor: this component deregisters it and drops
    // the handle, and the courier registers it anew.
    raw->AdoptConnecting(fd, address_);
  }
  couriers_.push_back(std::move(courier));
}

void TTCPClient::AdoptConnecting(int fd, sockaddr_in address) {
  address_ = address;
  SetSocketHandle(fd);
  const int err =
      Window().Select(fd, kFdRead | kFdConnect | kFdClose, Handler());
  if (err != 0) {
    FailAttempt(err);
    return;
  }
  // The connect began under another registration, so the courier's selector is told to expect its
  // result and announce it once.
  Window().ExpectConnect(fd);
  attempt_ = Attempt::kConnecting;
}

void TTCPClient::SendText(const std::string& text) {
  if (text.empty()) return;
  if (attempt_ == Attempt::kLookingUp || attempt_ == Attempt::kConnecting) {
    // Texts sent during an attempt are concatenated and go out as one send once connected.
    waiting_text_ += text;
    return;
  }
  SendTextOn(SocketHandle(), 0, text);
}

void TTCPClient::SendWaitingText(int socket) {
  std::string text = std::move(waiting_text_);
  // A moved-from string is not guaranteed empty; clear makes it so.
  waiting_text_.clear();
  if (!text.empty()) SendTextOn(socket, 0, text);
}

std::string TTCPClient::ReceiveText() {
  return ReceiveTextOn(SocketHandle(), 0);
}

void TTCPClient::HandleEvent(int socket, long event, int error) {
  // Notices still queued after Close are dropped here.
  if (State() == ssClosed || State() == ssNotReady) return;
  std::weak_ptr<bool> life = LifeToken();
  // A handler may close this connection and open the next, which can get
  // the same descriptor number; the serial tells them apart.
  const std::uint64_t serial = connection_serial_;
  switch (event) {
    case kFdConnect: {
      StopTimer();
      if (error != 0) {
        // A failed connect, such as 10061 when refused, leaves State at ssConnecting until Close.
        attempt_ = Attempt::kFailed;
        waiting_text_.clear();
        ReportError(error);
        if (!life.expired() && close_when_sent_ && on_finished_) {
          on_finished_();
        }
        return;
      }
      attempt_ = Attempt::kMade;
      // The connect notice is no longer wanted; read and close stay watched.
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
      if (State() != ssConnecting || connection_serial_ != serial) return;
      SetState(ssConnected);
      // attempt_ is already kMade, so text sent from OnConnect goes straight out and precedes the
      // queued text.
      SendWaitingText(socket);
      if (life.expired()) return;
      // A courier is finished once its text is sent.
      if (close_when_sent_) {
        Close();
        if (on_finished_) on_finished_();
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
      // A network-down close is only reported; the connection is left open.
      if (error == kWsaENetDown) {
        ReportError(error);
        return;
      }
      if (OnClose) {
        TOnClose handler = OnClose;
        handler(this, socket);
        if (life.expired()) return;
      }
      // A handler that closed and reopened changed the serial, and the new connection is left
      // alone.
      if (connection_serial_ == serial) Close();
      return;
    default:
      // Any other notice is reported only when it carries an error.
      if (error != 0) ReportError(error);
      return;
  }
}

}  // namespace velta
