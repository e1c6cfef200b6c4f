#ifndef VELTA_SERVER_WEB_WRITE_QUEUE_H_
#define VELTA_SERVER_WEB_WRITE_QUEUE_H_

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "net/event_loop.h"
#include "server/http/web_write_routes.h"

namespace velta {

class ScheduleServer;

// Hands the web side's writes, which arrive on the HTTP library's threads,
// to the program's event loop, where the server applies them one after the
// other like change notices, and hands each result back. An eventfd that
// the loop watches wakes it; nothing of the loop's state is touched on
// another thread.
class WebWriteQueue {
 public:
  // `loop` and `server` must outlive this object.
  WebWriteQueue(EventLoop& loop, ScheduleServer& server);
  ~WebWriteQueue();
  WebWriteQueue(const WebWriteQueue&) = delete;
  WebWriteQueue& operator=(const WebWriteQueue&) = delete;

  // Thread-safe: queues `write`; `done` is called on the loop's thread
  // once it was applied or refused. Writes still queued when this object
  // goes are answered as refused.
  void Push(http::WebWrite write,
            std::function<void(http::WebWriteResult)> done);

 private:
  void Drain();

  EventLoop& loop_;
  ScheduleServer& server_;
  int event_fd_ = -1;
  std::mutex mutex_;
  std::deque<std::pair<http::WebWrite,
                       std::function<void(http::WebWriteResult)>>>
      queue_;
};

}  // namespace velta

#endif  // VELTA_SERVER_WEB_WRITE_QUEUE_H_
