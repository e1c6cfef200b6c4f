/*
 * A PeerOutbox holds one shared text and the bytes appended after it for a single socket. Send and
 * Append each try a non-blocking send at once through Flush. Whatever remains makes StartWatching
 * register a duplicate descriptor with the loop. Writable then keeps sending as the socket drains.
 * Clear drops all pending state and stops watching, and it runs once everything is sent or a send
 * fails.
 */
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
  // The unsent rest of the text plus the unsent rest of the appended bytes.
  return (text_ ? text_->size() - offset_ : 0) +
         (appended_.size() - appended_offset_);
}

int PeerOutbox::Send(std::shared_ptr<const std::string> text) {
  text_ = std::move(text);
  offset_ = 0;
  appended_.clear();
  appended_offset_ = 0;
  return Flush();
}

int PeerOutbox::Append(std::string_view bytes) {
  // For example, with 60 KiB still pending, appending 8 KiB would exceed 64 KiB, so everything is
  // dropped and kWsaENoBufs is returned.
  if (PendingBytes() + bytes.size() > kMaxAppended) {
    Clear();
    return kWsaENoBufs;
  }
  appended_.append(bytes);
  return Flush();
}

void PeerOutbox::Clear() {
  text_.reset();
  offset_ = 0;
  appended_.clear();
  appended_offset_ = 0;
  StopWatching();
}

int PeerOutbox::Flush() {
  const int err = SendSome();
  if (err != 0) {
    Clear();
    return err;
  }
  if (PendingBytes() == 0) {
    Clear();
  } else {
    StartWatching();
  }
  return 0;
}

int PeerOutbox::SendSome() {
  for (;;) {
    const char* data;
    std::size_t size;
    // The text always goes out before the appended bytes.
    if (text_ && offset_ < text_->size()) {
      data = text_->data() + offset_;
      size = text_->size() - offset_;
    } else if (appended_offset_ < appended_.size()) {
      data = appended_.data() + appended_offset_;
      size = appended_.size() - appended_offset_;
    } else {
      return 0;
    }
    // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. MSG_DONTWAIT turns a full buffer into
    // EAGAIN, which ends the loop with the rest kept.
    const ssize_t n = ::send(socket_, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      // The same test as above picks which offset the bytes just sent advance.
      if (text_ && offset_ < text_->size()) {
        offset_ += static_cast<std::size_t>(n);
      } else {
        appended_offset_ += static_cast<std::size_t>(n);
      }
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    return WinsockErrorFromErrno(errno);
  }
}

void PeerOutbox::Writable() {
  const int err = SendSome();
  if (err == 0 && PendingBytes() > 0) return;
  Clear();
  if (err != 0 && on_error_) {
    // The handler is copied because running it may destroy this object and its member.
    std::function<void(int)> handler = on_error_;  // may destroy this
    handler(err);
  }
}

void PeerOutbox::StartWatching() {
  if (watch_fd_ != -1) return;
  // The loop watches the duplicate, so any watch on socket_ itself elsewhere stays untouched;
  // CLOEXEC keeps it out of child processes.
  watch_fd_ = ::fcntl(socket_, F_DUPFD_CLOEXEC, 0);
  if (watch_fd_ == -1) {
    // Out of descriptors: the rest of this text is dropped. What went out
    // already makes the client reload; the next text is sent whole.
    text_.reset();
    appended_.clear();
    appended_offset_ = 0;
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
