/*
 * Keeps the changes sent to the server, each with the list it was made on and a one-shot timer
 * from the event loop. Sent starts the timer, ListLoaded drops every entry the loaded list shows,
 * and Forget drops the first equal entry. A timer that fires first reports the change's
 * description and erases its own entry. A std::list holds the entries so that the iterator each
 * timer captures stays valid while other entries are erased.
 */
#include "client/session/change_tracker.h"

#include <iterator>
#include <utility>

#include "client/common/field_text.h"

namespace velta {

// Joins one line per step with newlines. A replace-all step discards what came before and returns
// its own text at once. A change with no steps reads as a reordering.
std::string DescribeChange(const ListChange& change) {
  std::string text;
  auto add = [&text](const std::string& part) {
    if (!text.empty()) text += "\n";
    text += part;
  };
  for (const ChangeStep& step : change.steps) {
    switch (step.op) {
      case ChangeStep::Op::kAdd:
        add("追加 " + ToDisplayText(step.line));
        break;
      case ChangeStep::Op::kRemove:
        add("削除 " + ToDisplayText(step.line));
        break;
      case ChangeStep::Op::kDeleteMonth:
        add(std::to_string(step.month) + "月分の削除");
        break;
      case ChangeStep::Op::kKeepOnlyMonth:
        add(std::to_string(step.month) + "月分だけ残す削除");
        break;
      case ChangeStep::Op::kReplaceAll:
        return "予定表全体の置き換え";
    }
  }
  return text.empty() ? "予定表の並べ替え" : text;
}

std::string NotArrivedMessage(const std::string& description) {
  return "次の変更がサーバーに届いたことを確認できませんでした。"
         "予定表には反映されていない可能性があります。\n\n" +
         description + "\n\n予定表を確かめて、必要ならやり直してください。";
}

std::string RefusedMessage(const std::string& description,
                           const std::string& why) {
  return "次の変更はサーバーに受け付けられませんでした。"
         "予定表には反映されていません。\n\n" +
         description + "\n\n（" + why + "）";
}

ChangeTracker::ChangeTracker(EventLoop& loop, int wait_ms)
    : loop_(loop), wait_ms_(wait_ms) {}

ChangeTracker::~ChangeTracker() {
  for (const Pending& w : waiting_) loop_.StopTimer(w.timer);
}

void ChangeTracker::Sent(ListChange change, LineList before) {
  // The entry is stored before its timer starts so that the callback can capture an iterator to
  // it; the timer id is filled in next.
  waiting_.push_back({std::move(change), std::move(before), 0});
  auto it = std::prev(waiting_.end());
  // The callback holds `this` and `it`, so the entry must not be erased while its timer still
  // runs: Forget, ListLoaded and the destructor stop the timer first.
  it->timer = loop_.StartTimer(wait_ms_, false, [this, it] {
    // The description is taken before the erase, because `it` no longer refers to an entry
    // afterwards.
    const std::string description = DescribeChange(it->change);
    waiting_.erase(it);
    if (OnNotArrived) OnNotArrived(description);
  });
}

void ChangeTracker::Forget(const ListChange& change) {
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (it->change == change) {
      loop_.StopTimer(it->timer);
      waiting_.erase(it);
      return;
    }
  }
}

void ChangeTracker::ListLoaded(const LineList& lines) {
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (ListShowsChange(it->change, it->before, lines)) {
      loop_.StopTimer(it->timer);
      it = waiting_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace velta
