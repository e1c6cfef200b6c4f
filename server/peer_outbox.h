#ifndef VELTA_SERVER_PEER_OUTBOX_H_
#define VELTA_SERVER_PEER_OUTBOX_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/event_loop.h"

namespace velta {

// Bytes on their way to one accepted connection. Send passes the socket what
// it takes at once and keeps the rest until the socket becomes writable
// again, so a peer that reads slowly, or not at all, never holds up the
// program. A newer text replaces what is still unsent of an older one: the
// memory held for a peer never exceeds one text, which is shared between all
// peers of a broadcast.
//
// The socket's own notifications stay with its socket component: waiting for
// writability watches a duplicate of the descriptor, open only while bytes
// wait.
class PeerOutbox {
 public:
  // `socket` must stay open while this object lives; `loop` must outlive it.
  // `on_error` receives the Windows Sockets code of a send that failed while
  // the rest of a text was waiting; it runs from the loop, after which
  // nothing is pending, and may destroy this object.
  PeerOutbox(EventLoop& loop, int socket, std::function<void(int)> on_error);
  PeerOutbox(const PeerOutbox&) = delete;
  PeerOutbox& operator=(const PeerOutbox&) = delete;
  ~PeerOutbox();

  // Queues `text` in place of any unsent rest. Returns 0, or the Windows
  // Sockets code when the socket refused at once (nothing stays queued then).
  int Send(std::shared_ptr<const std::string> text);
  // Queues `bytes` after everything still unsent, which is never dropped
  // for it (a frame must arrive whole). Returns as Send does; more than
  // kMaxAppended bytes waiting count as a peer that reads nothing.
  int Append(std::string_view bytes);
  static constexpr std::size_t kMaxAppended = 64 * 1024;

  std::size_t PendingBytes() const;
  int Socket() const { return socket_; }

 private:
  // Sends until done or the socket is full; 0 or the error.
  int SendSome();
  // SendSome, then watches for the rest or forgets everything.
  int Flush();
  void Clear();
  void Writable();
  void StartWatching();
  void StopWatching();

  EventLoop& loop_;
  int socket_;
  std::function<void(int)> on_error_;
  std::shared_ptr<const std::string> text_;
  std::size_t offset_ = 0;
  std::string appended_;  // after text_
  std::size_t appended_offset_ = 0;
  int watch_fd_ = -1;  // duplicate of socket_ while waiting, else -1
};

}  // namespace velta

#endif  // VELTA_SERVER_PEER_OUTBOX_H_
