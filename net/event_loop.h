#ifndef VELTA_NET_EVENT_LOOP_H_
#define VELTA_NET_EVENT_LOOP_H_

#include <cstdint>
#include <functional>

namespace velta {

// Readiness conditions a descriptor watch asks for.
enum WatchFlags : unsigned {
  kWatchNone = 0,
  kWatchRead = 1,   // readable, peer hang-up or error
  kWatchWrite = 2,  // writable (also a finished connection attempt)
};

using TimerId = std::uint64_t;

// The single-threaded event loop that drives every socket component: it
// watches descriptors, runs posted callbacks in order and fires timers.
// Everything runs on the thread that runs the loop; nothing is locked.
//
// Watches are level-triggered: the callback runs on every pass while the
// watched condition holds. A callback may add, change or remove any watch,
// timer or post, including its own; a watch that was removed or replaced
// during a pass never receives readiness that was seen for its predecessor,
// even when the kernel has given the same descriptor number to a new file.
class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // Starts watching `fd` for `flags`, replacing any earlier watch of `fd`.
  virtual void Watch(int fd, unsigned flags,
                     std::function<void()> callback) = 0;
  // Changes the flags of the current watch of `fd`, keeping its callback;
  // kWatchNone pauses it. Does nothing when `fd` is not watched.
  virtual void SetWatchFlags(int fd, unsigned flags) = 0;
  // Stops watching `fd`. Does nothing when `fd` is not watched.
  virtual void Unwatch(int fd) = 0;

  // Runs `callback` on a later pass of the loop; posted callbacks run in the
  // order they were posted, never from inside Post itself.
  virtual void Post(std::function<void()> callback) = 0;

  // Runs `callback` after `interval_ms`, once or (periodic) every
  // `interval_ms` until stopped. Returns an id for StopTimer, never 0.
  virtual TimerId StartTimer(int interval_ms, bool periodic,
                             std::function<void()> callback) = 0;
  // Stops a timer; unknown or finished ids are ignored.
  virtual void StopTimer(TimerId id) = 0;

  // One pass: waits at most `timeout_ms` (-1: without limit) for something to
  // do, then handles what is ready. Returns at once when work is pending.
  virtual void RunOnce(int timeout_ms) = 0;
  // Runs passes until Stop is called.
  virtual void Run() = 0;
  // Makes Run return after the current pass.
  virtual void Stop() = 0;
};

}  // namespace velta

#endif  // VELTA_NET_EVENT_LOOP_H_
