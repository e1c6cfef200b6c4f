/*
 * Carries writes from other threads to the event loop. Push appends a write under the mutex and
 * adds one to an eventfd counter. The loop's read watch then calls Drain, which applies the queued
 * writes one by one and answers each with the server's error text.
 */
#include "server/web_write_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "server/schedule_server.h"

namespace velta {

WebWriteQueue::WebWriteQueue(EventLoop& loop, ScheduleServer& server)
    : loop_(loop), server_(server) {
  event_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // When eventfd fails nothing is watched, and Push refuses every write.
  if (event_fd_ >= 0) loop_.Watch(event_fd_, kWatchRead, [this] { Drain(); });
}

WebWriteQueue::~WebWriteQueue() {
  if (event_fd_ >= 0) {
    loop_.Unwatch(event_fd_);
    ::close(event_fd_);
  }
  std::lock_guard lock(mutex_);
  // Writes still queued are answered as refused while the lock is held.
  for (auto& [write, done] : queue_) {
    done({false, "サーバーが終了します"});
  }
}

void WebWriteQueue::Push(http::WebWrite write,
                         std::function<void(http::WebWriteResult)> done) {
  if (event_fd_ < 0) {
    done({false, "サーバーの内部で書き込みを受け渡せません"});
    return;
  }
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(std::move(write), std::move(done));
  }
  const std::uint64_t one = 1;
  // A full counter still wakes the loop; nothing else can fail here.
  [[maybe_unused]] const ssize_t written = ::write(event_fd_, &one, sizeof one);
}

void WebWriteQueue::Drain() {
  std::uint64_t count = 0;
  // Reading resets the counter to zero, so three Pushes before the loop wakes give one Drain call,
  // which empties all three.
  [[maybe_unused]] const ssize_t got = ::read(event_fd_, &count, sizeof count);
  for (;;) {
    std::pair<http::WebWrite, std::function<void(http::WebWriteResult)>> next;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    const std::string error = server_.ApplyWebChange(
        next.first.change, next.first.member, next.first.address);
    // An empty error string means the change was applied.
    next.second({error.empty(), error});
  }
}

}  // namespace velta
