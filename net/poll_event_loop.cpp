#include "net/poll_event_loop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace velta {

void PollEventLoop::Watch(int fd, unsigned flags,
                          std::function<void()> callback) {
  watches_[fd] =
      WatchEntry{next_watch_id_++, flags,
                 std::make_shared<std::function<void()>>(std::move(callback))};
}

void PollEventLoop::SetWatchFlags(int fd, unsigned flags) {
  auto it = watches_.find(fd);
  if (it != watches_.end()) it->second.flags = flags;
}

void PollEventLoop::Unwatch(int fd) { watches_.erase(fd); }

void PollEventLoop::Post(std::function<void()> callback) {
  posted_.push_back(std::move(callback));
}

TimerId PollEventLoop::StartTimer(int interval_ms, bool periodic,
                                  std::function<void()> callback) {
  interval_ms = std::max(interval_ms, 0);
  TimerId id = next_timer_id_++;
  timers_[id] = Timer{
      Clock::now() + std::chrono::milliseconds(interval_ms), interval_ms,
      periodic, std::make_shared<std::function<void()>>(std::move(callback))};
  return id;
}

void PollEventLoop::StopTimer(TimerId id) { timers_.erase(id); }

int PollEventLoop::TimeoutFor(int limit_ms) const {
  if (!posted_.empty()) return 0;
  int timeout = limit_ms;
  const auto now = Clock::now();
  for (const auto& [id, timer] : timers_) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(timer.due - now);
    int ms = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    if (timeout < 0 || ms < timeout) timeout = ms;
  }
  return timeout;
}

void PollEventLoop::RunOnce(int timeout_ms) {
  struct Ready {
    int fd;
    std::uint64_t id;
  };
  std::vector<pollfd> fds;
  std::vector<std::uint64_t> ids;
  fds.reserve(watches_.size());
  ids.reserve(watches_.size());
  for (const auto& [fd, watch] : watches_) {
    if (watch.flags == kWatchNone) continue;
    short events = 0;
    if (watch.flags & kWatchRead) events |= POLLIN;
    if (watch.flags & kWatchWrite) events |= POLLOUT;
    fds.push_back(pollfd{fd, events, 0});
    ids.push_back(watch.id);
  }

  int timeout = TimeoutFor(timeout_ms);
  int n = ::poll(fds.data(), fds.size(), timeout);
  if (n < 0 && errno != EINTR) n = 0;  // EINVAL/ENOMEM: nothing to dispatch

  std::vector<Ready> ready;
  for (std::size_t i = 0; n > 0 && i < fds.size(); ++i) {
    if (fds[i].revents != 0) ready.push_back(Ready{fds[i].fd, ids[i]});
  }
  for (const Ready& r : ready) {
    // An earlier callback of this pass may have removed or replaced the
    // watch; readiness seen for the old one must not reach the new one.
    auto it = watches_.find(r.fd);
    if (it == watches_.end() || it->second.id != r.id ||
        it->second.flags == kWatchNone) {
      continue;
    }
    Callback callback = it->second.callback;  // survives an Unwatch inside
    (*callback)();
  }
  FireDueTimers();
  RunPosted();
}

void PollEventLoop::FireDueTimers() {
  const auto now = Clock::now();
  std::vector<TimerId> due;
  for (const auto& [id, timer] : timers_) {
    if (timer.due <= now) due.push_back(id);
  }
  for (TimerId id : due) {
    auto it = timers_.find(id);
    if (it == timers_.end()) continue;  // stopped by an earlier timer
    Callback callback = it->second.callback;
    if (it->second.periodic) {
      it->second.due = std::max(
          it->second.due + std::chrono::milliseconds(it->second.interval_ms),
          now + std::chrono::milliseconds(1));
    } else {
      timers_.erase(it);
    }
    (*callback)();
  }
}

void PollEventLoop::RunPosted() {
  // Only what was posted before this point runs now; posts made by these
  // callbacks wait for the next pass, so a callback that reposts itself
  // cannot starve the descriptors. Taking one at a time keeps the order when
  // a callback runs a nested pass.
  for (std::size_t n = posted_.size(); n > 0 && !posted_.empty(); --n) {
    std::function<void()> callback = std::move(posted_.front());
    posted_.pop_front();
    callback();
  }
}

void PollEventLoop::Run() {
  while (!stopped_) {
    if (watches_.empty() && timers_.empty() && posted_.empty()) break;
    RunOnce(-1);
  }
  stopped_ = false;
}

void PollEventLoop::Stop() { stopped_ = true; }

}  // namespace velta
