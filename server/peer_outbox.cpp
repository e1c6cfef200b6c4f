#include "server/peer_outbox.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "net/winsock_errors.h"

namespace velta {

PeerOutbox::PeerOutbox(EventLoop& loop, int socket,
                       std::function<void(int)> on_error)
    : loop_(loop), socket_(socket), on_error_(std::move(on_error)) {}

PeerOutbox::~PeerOutbox() { StopWatching(); }

std::size_t PeerOutbox::PendingBytes() const {
  return text_ ? text_->size() - offset_ : 0;
}

int PeerOutbox::Send(std::shared_ptr<const std::string> text) {
  text_ = std::move(text);
  offset_ = 0;
  const int err = SendSome();
  if (err != 0) {
    text_.reset();
    StopWatching();
    return err;
  }
  if (PendingBytes() == 0) {
    text_.reset();
    StopWatching();
  } else {
    StartWatching();
  }
  return 0;
}

int PeerOutbox::SendSome() {
  while (PendingBytes() > 0) {
    const ssize_t n = ::send(socket_, text_->data() + offset_, PendingBytes(),
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      offset_ += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return WinsockErrorFromErrno(errno);
  }
  return 0;
}

void PeerOutbox::Writable() {
  const int err = SendSome();
  if (err == 0 && PendingBytes() > 0) return;
  text_.reset();
  StopWatching();
  if (err != 0 && on_error_) {
    std::function<void(int)> handler = on_error_;  // may destroy this
    handler(err);
  }
}

void PeerOutbox::StartWatching() {
  if (watch_fd_ != -1) return;
  watch_fd_ = ::fcntl(socket_, F_DUPFD_CLOEXEC, 0);
  if (watch_fd_ == -1) {
    // Out of descriptors: the rest of this text is dropped. What went out
    // already makes the client reload; the next text is sent whole.
    text_.reset();
    return;
  }
  loop_.Watch(watch_fd_, kWatchWrite, [this] { Writable(); });
}

void PeerOutbox::StopWatching() {
  if (watch_fd_ == -1) return;
  loop_.Unwatch(watch_fd_);
  ::close(watch_fd_);
  watch_fd_ = -1;
}

}  // namespace velta
