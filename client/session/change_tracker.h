#ifndef VELTA_CLIENT_SESSION_CHANGE_TRACKER_H_
#define VELTA_CLIENT_SESSION_CHANGE_TRACKER_H_

#include <cstddef>
#include <functional>
#include <list>
#include <string>

#include "net/event_loop.h"
#include "schedule/line_list.h"
#include "schedule/list_change.h"

namespace velta {

// A short Japanese text (UTF-8) that names a change for the user:
// "追加 9,24,佐藤年休", "削除 9,24,佐藤年休", "9月分の削除" …
std::string DescribeChange(const ListChange& change);

// The message shown when a change did not reach the server in time.
std::string NotArrivedMessage(const std::string& description);

// The message shown when the server refused a change for good; `why` says
// why.
std::string RefusedMessage(const std::string& description,
                           const std::string& why);

// Checks that each change this client sent reaches the published list: every
// list loaded after a broadcast is compared with the changes still waiting
// (ListShowsChange); a change that no such list shows within the wait is
// reported through OnNotArrived, once, and forgotten.
//
// `loop` must outlive this object.
class ChangeTracker {
 public:
  static constexpr int kDefaultWaitMs = 8000;

  explicit ChangeTracker(EventLoop& loop, int wait_ms = kDefaultWaitMs);
  ~ChangeTracker();
  ChangeTracker(const ChangeTracker&) = delete;
  ChangeTracker& operator=(const ChangeTracker&) = delete;

  void SetWaitMs(int wait_ms) { wait_ms_ = wait_ms; }

  // A change went to the server; `before` is the list it was made on.
  void Sent(ListChange change, LineList before);
  // Stops waiting for the first change equal to `change` (it was refused,
  // and said so).
  void Forget(const ListChange& change);
  // A list published by the server after a broadcast.
  void ListLoaded(const LineList& lines);

  std::size_t Waiting() const { return waiting_.size(); }

  // Receives the description of each change that did not arrive.
  std::function<void(const std::string& description)> OnNotArrived;

 private:
  struct Pending {
    ListChange change;
    LineList before;
    TimerId timer = 0;
  };

  EventLoop& loop_;
  int wait_ms_;
  std::list<Pending> waiting_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_SESSION_CHANGE_TRACKER_H_
