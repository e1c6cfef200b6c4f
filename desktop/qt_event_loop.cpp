/*
 * Implements the EventLoop contract on the calling thread's Qt event loop. Every notifier, timer
 * and queued call is parented to or aimed at context_, so destroying it tears them all down.
 * Watches and timers live in maps keyed by descriptor and TimerId. Removing one retires its Qt
 * object: it is disabled, disconnected and deleted later from a queued cleanup, so it is never
 * deleted inside its own signal. Callbacks are held by shared_ptr and copied before they run, so a
 * callback may unwatch or stop itself.
 */
#include "desktop/qt_event_loop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <utility>

namespace velta {

QtEventLoop::QtEventLoop() : context_(std::make_unique<QObject>()) {}

QtEventLoop::~QtEventLoop() {
  // Deleting context_ deletes every notifier, timer and retired object it
  // owns, and drops queued posts aimed at it.
  for (QObject* object : retired_) object->setParent(context_.get());
  retired_.clear();
}

void QtEventLoop::Watch(int fd, unsigned flags,
                        std::function<void()> callback) {
  // Replacing a watch retires its old notifiers first, so only the new ones can report readiness.
  Unwatch(fd);
  WatchEntry& entry = watches_[fd];
  // For example, watching fd 5 gives id 1 and watching it again gives id 2. An activation still
  // queued with id 1 is then dropped by Activated.
  entry.id = next_watch_id_++;
  entry.callback = std::make_shared<std::function<void()>>(std::move(callback));
  entry.flags = flags;
  ApplyFlags(entry, fd);
}

void QtEventLoop::SetWatchFlags(int fd, unsigned flags) {
  auto it = watches_.find(fd);
  if (it == watches_.end() || it->second.flags == flags) return;
  it->second.flags = flags;
  ApplyFlags(it->second, fd);
}

void QtEventLoop::ApplyFlags(WatchEntry& entry, int fd) {
  const std::uint64_t id = entry.id;
  // Notifiers are created only when a direction is first wanted. After that they are kept and only
  // enabled or disabled.
  auto make = [&](QSocketNotifier::Type type) {
    auto* notifier = new QSocketNotifier(fd, type, context_.get());
    QObject::connect(notifier, &QSocketNotifier::activated, context_.get(),
                     [this, fd, id] { Activated(fd, id); });
    return notifier;
  };
  const bool want_read = entry.flags & kWatchRead;
  const bool want_write = entry.flags & kWatchWrite;
  if (want_read && entry.read == nullptr)
    entry.read = make(QSocketNotifier::Read);
  if (want_write && entry.write == nullptr) {
    entry.write = make(QSocketNotifier::Write);
  }
  // Clearing a flag disables the notifier rather than deleting it, so SetWatchFlags called from
  // inside a callback never deletes the notifier that is signalling.
  if (entry.read != nullptr) entry.read->setEnabled(want_read);
  if (entry.write != nullptr) entry.write->setEnabled(want_write);
}

void QtEventLoop::Unwatch(int fd) {
  auto it = watches_.find(fd);
  if (it == watches_.end()) return;
  if (it->second.read != nullptr) Retire(it->second.read);
  if (it->second.write != nullptr) Retire(it->second.write);
  watches_.erase(it);
}

void QtEventLoop::Activated(int fd, std::uint64_t id) {
  auto it = watches_.find(fd);
  // Readiness of a watch that was removed or replaced in the meantime.
  if (it == watches_.end() || it->second.id != id ||
      it->second.flags == kWatchNone) {
    return;
  }
  // The copy keeps the callback alive even if it calls Unwatch or Watch on its own fd, which
  // destroys the entry.
  auto callback = it->second.callback;  // survives an Unwatch inside
  (*callback)();
}

void QtEventLoop::Retire(QSocketNotifier* notifier) {
  notifier->setEnabled(false);
  notifier->disconnect();
  retired_.push_back(notifier);
  ScheduleCleanup();
}

void QtEventLoop::Retire(QTimer* timer) {
  timer->stop();
  timer->disconnect();
  retired_.push_back(timer);
  ScheduleCleanup();
}

void QtEventLoop::ScheduleCleanup() {
  // Only one cleanup is queued at a time; every object retired before it runs joins the same
  // batch.
  if (cleanup_scheduled_) return;
  cleanup_scheduled_ = true;
  // Deleted from a queued call, never from inside the object's own signal.
  QMetaObject::invokeMethod(
      context_.get(),
      [this] {
        cleanup_scheduled_ = false;
        std::vector<QObject*> retired;
        // retired_ is emptied and the flag is cleared before deleting, so a Retire after this
        // point schedules a new cleanup.
        retired.swap(retired_);
        for (QObject* object : retired) delete object;
      },
      Qt::QueuedConnection);
}

void QtEventLoop::Post(std::function<void()> callback) {
  QMetaObject::invokeMethod(
      context_.get(), [callback = std::move(callback)] { callback(); },
      Qt::QueuedConnection);
}

TimerId QtEventLoop::StartTimer(int interval_ms, bool periodic,
                                std::function<void()> callback) {
  const TimerId id = next_timer_id_++;
  auto* timer = new QTimer(context_.get());
  timer->setSingleShot(!periodic);
  timer->setTimerType(Qt::PreciseTimer);
  TimerEntry& entry = timers_[id];
  entry.timer = timer;
  entry.callback = std::make_shared<std::function<void()>>(std::move(callback));
  QObject::connect(timer, &QTimer::timeout, context_.get(), [this, id] {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    auto run = it->second.callback;
    // A periodic timer stays registered. A single-shot timer is retired and erased before its
    // callback runs, so inside the callback its id is already gone and StopTimer on it does
    // nothing.
    if (!it->second.timer->isSingleShot()) {
      (*run)();
      return;
    }
    Retire(it->second.timer);
    timers_.erase(it);
    (*run)();
  });
  // Negative intervals are clamped to 0, so the timer fires on the next pass of the loop.
  timer->start(std::max(interval_ms, 0));
  return id;
}

void QtEventLoop::StopTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  Retire(it->second.timer);
  timers_.erase(it);
}

void QtEventLoop::RunOnce(int timeout_ms) {
  if (timeout_ms < 0) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return;
  }
  // The timer only wakes a wait that found nothing to do.
  QTimer wake;
  wake.setSingleShot(true);
  // The timer's own event ends an otherwise idle wait. wake is destroyed on return, so it cannot
  // fire later if other events ended the wait first.
  wake.start(timeout_ms);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtEventLoop::Run() {
  QEventLoop loop;
  // A stack of running loops, so each nested Run returns on its own Stop. QPointer turns null if a
  // loop is destroyed.
  running_.push_back(&loop);
  loop.exec();
  running_.pop_back();
}

void QtEventLoop::Stop() {
  // Stop with no Run active does nothing, and it ends only the innermost Run.
  if (!running_.empty() && running_.back()) running_.back()->quit();
}

}  // namespace velta
