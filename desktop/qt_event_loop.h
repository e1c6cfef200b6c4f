#ifndef VELTA_DESKTOP_QT_EVENT_LOOP_H_
#define VELTA_DESKTOP_QT_EVENT_LOOP_H_

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "net/event_loop.h"

class QEventLoop;
class QSocketNotifier;
class QTimer;

namespace velta {

// EventLoop on the Qt event loop of the calling thread: descriptors through
// QSocketNotifier, posts as queued calls, timers as QTimer. The socket
// components of the GUI programs run on this, so their events arrive
// between window events, also inside modal dialogs.
//
// Needs a QCoreApplication (or QApplication) for its whole life.
class QtEventLoop : public EventLoop {
 public:
  QtEventLoop();
  QtEventLoop(const QtEventLoop&) = delete;
  QtEventLoop& operator=(const QtEventLoop&) = delete;
  ~QtEventLoop() override;

  void Watch(int fd, unsigned flags, std::function<void()> callback) override;
  void SetWatchFlags(int fd, unsigned flags) override;
  void Unwatch(int fd) override;
  void Post(std::function<void()> callback) override;
  TimerId StartTimer(int interval_ms, bool periodic,
                     std::function<void()> callback) override;
  void StopTimer(TimerId id) override;
  // Processes Qt events once, waiting at most `timeout_ms` for one.
  void RunOnce(int timeout_ms) override;
  // Runs a QEventLoop until Stop.
  void Run() override;
  void Stop() override;

 private:
  struct WatchEntry {
    std::uint64_t id = 0;
    unsigned flags = 0;
    std::shared_ptr<std::function<void()>> callback;
    QSocketNotifier* read = nullptr;   // owned by context_
    QSocketNotifier* write = nullptr;  // owned by context_
  };
  struct TimerEntry {
    QTimer* timer = nullptr;  // owned by context_
    std::shared_ptr<std::function<void()>> callback;
  };

  void Activated(int fd, std::uint64_t id);
  void ApplyFlags(WatchEntry& entry, int fd);
  // Disables a notifier and deletes it once no Qt frame can be using it.
  void Retire(QSocketNotifier* notifier);
  void Retire(QTimer* timer);
  void ScheduleCleanup();

  std::unique_ptr<QObject> context_;
  std::map<int, WatchEntry> watches_;
  std::map<TimerId, TimerEntry> timers_;
  std::vector<QObject*> retired_;
  bool cleanup_scheduled_ = false;
  std::uint64_t next_watch_id_ = 1;
  TimerId next_timer_id_ = 1;
  std::vector<QPointer<QEventLoop>> running_;
};

}  // namespace velta

#endif  // VELTA_DESKTOP_QT_EVENT_LOOP_H_
