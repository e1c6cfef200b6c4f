#ifndef VELTA_NET_POLL_EVENT_LOOP_H_
#define VELTA_NET_POLL_EVENT_LOOP_H_

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "net/event_loop.h"

namespace velta {

// EventLoop over poll(2), for tests and programs without a window toolkit.
// RunOnce is one pass that a test can step by hand.
class PollEventLoop : public EventLoop {
 public:
  PollEventLoop() = default;
  PollEventLoop(const PollEventLoop&) = delete;
  PollEventLoop& operator=(const PollEventLoop&) = delete;
  ~PollEventLoop() override = default;

  void Watch(int fd, unsigned flags, std::function<void()> callback) override;
  void SetWatchFlags(int fd, unsigned flags) override;
  void Unwatch(int fd) override;
  void Post(std::function<void()> callback) override;
  TimerId StartTimer(int interval_ms, bool periodic,
                     std::function<void()> callback) override;
  void StopTimer(TimerId id) override;
  void RunOnce(int timeout_ms) override;
  void Run() override;
  void Stop() override;

  // Number of descriptors currently watched (paused ones included).
  std::size_t WatchCount() const { return watches_.size(); }

 private:
  using Clock = std::chrono::steady_clock;
  using Callback = std::shared_ptr<std::function<void()>>;

  struct WatchEntry {
    std::uint64_t id;
    unsigned flags;
    Callback callback;
  };
  struct Timer {
    Clock::time_point due;
    int interval_ms;
    bool periodic;
    Callback callback;
  };

  // Milliseconds until the earliest timer is due, capped by `limit_ms`
  // (-1: no cap).
  int TimeoutFor(int limit_ms) const;
  void FireDueTimers();
  void RunPosted();

  std::map<int, WatchEntry> watches_;
  std::map<TimerId, Timer> timers_;
  std::deque<std::function<void()>> posted_;
  std::uint64_t next_watch_id_ = 1;
  TimerId next_timer_id_ = 1;
  bool stopped_ = false;
};

}  // namespace velta

#endif  // VELTA_NET_POLL_EVENT_LOOP_H_
