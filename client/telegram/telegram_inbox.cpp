/*
 * Routes each received telegram into the history and the status callback, then posts a box to a
 * later pass of the event loop, with open_boxes_ capping boxes that are open or pending. Only the
 * inbox holds life_. Weak copies are taken before each callback and expire when the inbox is
 * destroyed, so code after a callback or in a posted task stops instead of touching a dead object.
 */
#include "client/telegram/telegram_inbox.h"

#include <utility>

#include "schedule/cp932.h"

namespace velta {

TelegramInbox::TelegramInbox(EventLoop& loop, int max_open_boxes)
    : loop_(loop), max_open_boxes_(max_open_boxes) {}

void TelegramInbox::Receive(const std::string& cp932,
                            const std::string& origin) {
  const std::string utf8 = DecodeCp932(cp932);
  std::weak_ptr<bool> life = life_;
  AddToHistory(utf8);
  if (life.expired()) return;
  if (OnStatus) {
    // The handler is copied, so the running function survives if it reassigns OnStatus.
    auto handler = OnStatus;
    handler(utf8);
    if (life.expired()) return;
  }
  // Pending boxes count too. With the default of 3, a fourth telegram arriving while three are
  // pending or open gets only the history and the status.
  if (open_boxes_ >= max_open_boxes_) return;
  ++open_boxes_;
  const std::string box = origin.empty() ? utf8 : utf8 + "\n\n" + origin;
  loop_.Post([this, life, box] {
    if (!life.expired()) OpenBox(box);
  });
}

void TelegramInbox::AddToHistory(std::string utf8) {
  history_.push_back(std::move(utf8));
  while (history_.size() > kHistoryLimit) history_.pop_front();
  if (OnHistoryChanged) {
    auto handler = OnHistoryChanged;
    handler();
  }
}

void TelegramInbox::OpenBox(const std::string& utf8) {
  std::weak_ptr<bool> life = life_;
  // Counted closed however the box ends, also by an exception.
  struct Closed {
    TelegramInbox* inbox;
    std::weak_ptr<bool> life;
    ~Closed() {
      // The decrement is skipped if ShowBox's nested loop outlived the inbox.
      if (!life.expired()) --inbox->open_boxes_;
    }
  } closed{this, life};
  if (ShowBox) {
    auto handler = ShowBox;
    handler(utf8);
  }
}

}  // namespace velta
