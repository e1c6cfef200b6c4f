#include "net/async_selector.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "net/winsock_errors.h"

namespace velta {

namespace {

constexpr int kAcceptRetryMs = 100;

// Pending socket error (SO_ERROR), which reading also clears.
int TakeSocketError(int fd) {
  int err = 0;
  socklen_t len = sizeof(err);
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
  return err;
}

// Bytes waiting to be received.
int Available(int fd) {
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) return 0;
  return n;
}

short PollNow(int fd, short events) {
  pollfd p{fd, events, 0};
  int rc;
  do {
    rc = ::poll(&p, 1, 0);
  } while (rc < 0 && errno == EINTR);
  return rc > 0 ? p.revents : 0;
}

}  // namespace

AsyncSelector::AsyncSelector(EventLoop& loop) : loop_(loop) {}

AsyncSelector::~AsyncSelector() {
  for (const auto& [fd, info] : sockets_) loop_.Unwatch(fd);
}

int AsyncSelector::Select(int fd, long events, AsyncHandler handler) {
  int fl = fd < 0 ? -1 : ::fcntl(fd, F_GETFL);
  if (fl < 0) return kWsaENotSock;
  if (!(fl & O_NONBLOCK)) ::fcntl(fd, F_SETFL, fl | O_NONBLOCK);
  if (events == 0) {
    sockets_.erase(fd);
    loop_.Unwatch(fd);
    return 0;
  }
  // The state of the socket itself (a connection under way, a peer that has
  // gone) carries over; what is announced starts afresh, so events that have
  // already happened are announced to the new registration.
  SocketInfo& info = sockets_[fd];
  info.events = events;
  info.generation = next_generation_++;
  info.handler = std::make_shared<AsyncHandler>(std::move(handler));
  info.read_enabled = true;
  info.accept_enabled = true;
  loop_.Watch(fd, kWatchNone, [this, fd] { Evaluate(fd); });
  Rearm(fd);
  return 0;
}

int AsyncSelector::Connect(int fd, const sockaddr* address, socklen_t length) {
  int rc = ::connect(fd, address, length);
  if (rc != 0 && errno != EINPROGRESS && errno != EINTR) {
    return WinsockErrorFromErrno(errno);
  }
  // EINTR leaves the attempt going on in the background, like EINPROGRESS.
  auto it = sockets_.find(fd);
  if (it != sockets_.end()) {
    it->second.connect_pending = true;
    it->second.connect_known = false;
    Rearm(fd);
  }
  return 0;
}

bool AsyncSelector::ConnectPending(int fd) const {
  auto it = sockets_.find(fd);
  return it != sockets_.end() && it->second.connect_pending;
}

void AsyncSelector::ExpectConnect(int fd) {
  auto it = sockets_.find(fd);
  if (it == sockets_.end()) return;
  it->second.connect_pending = true;
  it->second.connect_known = false;
  Rearm(fd);
}

ssize_t AsyncSelector::Receive(int fd, char* buffer, std::size_t length,
                               int flags, int* error) {
  ssize_t n;
  do {
    n = ::recv(fd, buffer, length, flags);
  } while (n < 0 && errno == EINTR);
  const int saved = errno;
  *error = n < 0 ? WinsockErrorFromErrno(saved) : 0;
  auto it = sockets_.find(fd);
  if (it != sockets_.end()) {
    SocketInfo& info = it->second;
    info.read_enabled = true;
    if (n < 0 && saved != EAGAIN) {
      info.peer_closed = true;
      if (info.close_error == 0) info.close_error = *error;
    } else if (n == 0 && length > 0) {
      info.peer_closed = true;
    }
    Rearm(fd);
  }
  return n;
}

int AsyncSelector::Accept(int fd, int* error) {
  sockaddr_storage peer;
  socklen_t len = sizeof(peer);
  int s;
  do {
    s = ::accept4(fd, reinterpret_cast<sockaddr*>(&peer), &len,
                  SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (s < 0 && errno == EINTR);
  const int saved = errno;
  *error = s < 0 ? WinsockErrorFromErrno(saved) : 0;
  auto it = sockets_.find(fd);
  if (it == sockets_.end()) return s;
  if (s < 0 && (saved == EMFILE || saved == ENFILE || saved == ENOBUFS ||
                saved == ENOMEM)) {
    // Out of descriptors or memory: the connection stays queued and would
    // fail again at once, so look again a little later instead of spinning.
    const std::uint64_t generation = it->second.generation;
    std::weak_ptr<bool> alive = alive_;
    loop_.StartTimer(kAcceptRetryMs, false, [this, alive, fd, generation] {
      if (alive.expired()) return;
      if (SocketInfo* info = Find(fd, generation)) {
        info->accept_enabled = true;
        Rearm(fd);
      }
    });
    return s;
  }
  it->second.accept_enabled = true;
  Rearm(fd);
  return s;
}

AsyncSelector::SocketInfo* AsyncSelector::Find(int fd,
                                               std::uint64_t generation) {
  auto it = sockets_.find(fd);
  if (it == sockets_.end() || it->second.generation != generation) {
    return nullptr;
  }
  return &it->second;
}

bool AsyncSelector::Deliver(int fd, std::uint64_t generation, long event,
                            int error) {
  SocketInfo* info = Find(fd, generation);
  if (info == nullptr) return false;
  std::shared_ptr<AsyncHandler> handler = info->handler;
  std::weak_ptr<bool> alive = alive_;
  if (*handler) (*handler)(fd, event, error);
  if (alive.expired()) return false;  // the handler destroyed this object
  return Find(fd, generation) != nullptr;
}

void AsyncSelector::Evaluate(int fd) {
  auto it = sockets_.find(fd);
  if (it == sockets_.end()) return;
  const std::uint64_t gen = it->second.generation;
  SocketInfo* info = &it->second;
  if (info->finished) {
    Rearm(fd);
    return;
  }
  const short revents = PollNow(fd, POLLIN | POLLOUT | POLLRDHUP);
  if (revents & POLLNVAL) {
    // Closed behind our back: nothing can be told about it any more, and
    // watching it would only spin.
    info->finished = true;
    Rearm(fd);
    return;
  }

  if (info->connect_pending) {
    if (!info->connect_known) {
      if (!(revents & (POLLOUT | POLLERR | POLLHUP))) {
        Rearm(fd);
        return;
      }
      info->connect_result = WinsockErrorFromErrno(TakeSocketError(fd));
    }
    const int result = info->connect_result;
    info->connect_pending = false;
    info->connect_known = false;
    if (result != 0) info->finished = true;  // nothing follows a failure
    if (info->events & kFdConnect) {
      if (!Deliver(fd, gen, kFdConnect, result)) return;
      info = Find(fd, gen);
    }
    if (result != 0) {
      Rearm(fd);
      return;
    }
  }

  if (info->events & kFdAccept) {
    if ((revents & POLLIN) && info->accept_enabled) {
      info->accept_enabled = false;
      if (!Deliver(fd, gen, kFdAccept, 0)) return;
    }
    Rearm(fd);
    return;
  }

  if (revents & POLLERR) {
    const int err = TakeSocketError(fd);
    if (err != 0) {
      info->peer_closed = true;
      if (info->close_error == 0) {
        info->close_error = WinsockErrorFromErrno(err);
      }
    }
  }
  if (revents & (POLLRDHUP | POLLHUP)) info->peer_closed = true;

  int avail = Available(fd);
  if (avail > 0 && (info->events & kFdRead) && info->read_enabled) {
    info->read_enabled = false;
    if (!Deliver(fd, gen, kFdRead, 0)) return;
    info = Find(fd, gen);
    avail = Available(fd);
  }
  if (info->peer_closed && (info->events & kFdClose) && !info->finished) {
    // Close waits until the remaining data has been announced and taken; a
    // read handler that leaves data unread gets the close at once, and can
    // still read that data from its close handler.
    const bool reads_announced = info->events & kFdRead;
    if (avail == 0 || !reads_announced || !info->read_enabled) {
      info->finished = true;
      if (!Deliver(fd, gen, kFdClose, info->close_error)) return;
    }
  }
  Rearm(fd);
}

void AsyncSelector::Rearm(int fd) {
  auto it = sockets_.find(fd);
  if (it == sockets_.end()) return;
  const SocketInfo& info = it->second;
  unsigned flags = kWatchNone;
  if (info.finished) {
    flags = kWatchNone;
  } else if (info.connect_pending) {
    flags = kWatchRead | kWatchWrite;
  } else if (info.events & kFdAccept) {
    if (info.accept_enabled) flags = kWatchRead;
  } else {
    // Level-triggered readiness must only be watched while it can bring
    // news: data to announce, or the peer's close.
    const bool reads = (info.events & kFdRead) && info.read_enabled;
    const bool closes = info.events & kFdClose;
    if (Available(fd) > 0) {
      if (reads) flags = kWatchRead;
    } else if (info.peer_closed) {
      if (closes) flags = kWatchRead;  // delivered on the next pass
    } else if (reads || closes || (info.events & kFdRead)) {
      flags = kWatchRead;
    }
  }
  loop_.SetWatchFlags(fd, flags);
}

}  // namespace velta
