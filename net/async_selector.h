#ifndef VELTA_NET_ASYNC_SELECTOR_H_
#define VELTA_NET_ASYNC_SELECTOR_H_

#include <sys/socket.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "net/event_loop.h"

namespace velta {

// Network events a socket can be registered for, with their Windows Sockets
// values.
enum AsyncEvent : long {
  kFdRead = 1,      // data can be received
  kFdAccept = 8,    // a connection waits to be accepted
  kFdConnect = 16,  // a connection attempt finished (with its error)
  kFdClose = 32,    // the peer closed (0) or reset (10054) the connection
};

// Receives one notification: the socket, one AsyncEvent and its Windows
// Sockets error code (0 for none).
using AsyncHandler = std::function<void(int socket, long event, int error)>;

// Socket notifications with the rules of Windows Sockets' WSAAsyncSelect, on
// any EventLoop. Each socket component owns one, in place of the hidden
// window that receives socket messages on Windows.
//
// - Read: one notification, then none until the next Receive; after a
//   Receive, another one if data remains.
// - Accept: likewise, re-enabled by Accept.
// - Connect: exactly once per Connect, with the attempt's result.
// - Close: once, when the peer closed or reset the connection, after the
//   data still waiting has been announced by read notifications (or at once
//   if a read handler left that data unread); the data stays readable from
//   the close handler.
// - Events are delivered in the order connect, accept, read, close. Nothing
//   is delivered for a registration after it was cancelled or replaced, nor
//   after this object was destroyed, even from inside a handler.
//
// Handlers may register, cancel, receive, close sockets and destroy this
// object. The EventLoop must outlive this object.
class AsyncSelector {
 public:
  explicit AsyncSelector(EventLoop& loop);
  AsyncSelector(const AsyncSelector&) = delete;
  AsyncSelector& operator=(const AsyncSelector&) = delete;
  ~AsyncSelector();

  // Registers `fd` for `events` (a sum of AsyncEvent values), replacing any
  // earlier registration of `fd`; an empty set cancels. Makes the socket
  // non-blocking. Returns 0 or a Windows Sockets error (10038 for a
  // descriptor that is not open).
  int Select(int fd, long events, AsyncHandler handler);

  // connect() on a registered socket. Returns 0 when the attempt is under
  // way or done (the connect notification follows), else the error.
  int Connect(int fd, const sockaddr* address, socklen_t length);
  // True while the connect notification of `fd` is still to come.
  bool ConnectPending(int fd) const;
  // Takes over a registered socket whose connect() was started elsewhere
  // (under another registration or selector): the connect notification
  // follows as if Connect had been called here.
  void ExpectConnect(int fd);

  EventLoop& Loop() { return loop_; }

  // recv() that re-enables the read notification. Returns the byte count,
  // 0 when the peer closed, or -1 with `*error` set (10035: nothing there).
  ssize_t Receive(int fd, char* buffer, std::size_t length, int flags,
                  int* error);
  // accept4() that re-enables the accept notification; the new socket is
  // non-blocking and close-on-exec. Returns it, or -1 with `*error` set.
  int Accept(int fd, int* error);

 private:
  struct SocketInfo {
    long events = 0;
    std::uint64_t generation = 0;
    std::shared_ptr<AsyncHandler> handler;
    bool read_enabled = true;
    bool accept_enabled = true;
    bool connect_pending = false;
    bool connect_known = false;  // connect_result was already taken
    int connect_result = 0;      // Windows Sockets code
    int close_error = 0;         // error seen on the connection, if any
    bool peer_closed = false;
    bool finished = false;  // connect failed or close delivered
  };

  // Works out and delivers what happened on `fd` since the last pass.
  void Evaluate(int fd);
  // Delivers one event; false when this object, or the registration of
  // `generation`, did not survive the handler.
  bool Deliver(int fd, std::uint64_t generation, long event, int error);
  // Tells the loop which readiness `fd` needs watching for now.
  void Rearm(int fd);
  SocketInfo* Find(int fd, std::uint64_t generation);

  EventLoop& loop_;
  std::unordered_map<int, SocketInfo> sockets_;
  std::uint64_t next_generation_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velta

#endif  // VELTA_NET_ASYNC_SELECTOR_H_
