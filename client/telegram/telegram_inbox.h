#ifndef VELTA_CLIENT_TELEGRAM_TELEGRAM_INBOX_H_
#define VELTA_CLIENT_TELEGRAM_TELEGRAM_INBOX_H_

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "net/event_loop.h"

namespace velta {

// What happens to a received telegram: it joins the history, goes to the
// main window's status line and is shown in an information box.
//
// Boxes are modal and each runs a nested event loop, so telegrams arriving
// while one is open open their own. At most MaxOpenBoxes are open (or about
// to open) at once; a telegram beyond that still reaches the history and the
// status line, but opens no box, so a flood of telegrams never buries the
// desktop under boxes.
//
// `loop` must outlive the inbox.
class TelegramInbox {
 public:
  static constexpr std::size_t kHistoryLimit = 10;
  static constexpr int kDefaultMaxOpenBoxes = 3;

  explicit TelegramInbox(EventLoop& loop,
                         int max_open_boxes = kDefaultMaxOpenBoxes);
  TelegramInbox(const TelegramInbox&) = delete;
  TelegramInbox& operator=(const TelegramInbox&) = delete;

  // Takes a received telegram (CP932). History and status are updated at
  // once; the box opens from a later pass of the loop, outside the socket
  // handler that delivered the telegram. The box also shows `origin`
  // (UTF-8, TelegramOrigin) below the text.
  void Receive(const std::string& cp932, const std::string& origin = {});
  // Appends a text (UTF-8) to the history, dropping the oldest beyond
  // kHistoryLimit.
  void AddToHistory(std::string utf8);

  // Oldest first.
  const std::deque<std::string>& History() const { return history_; }
  // Boxes open or waiting for their turn to open.
  int OpenBoxes() const { return open_boxes_; }
  int MaxOpenBoxes() const { return max_open_boxes_; }

  // Called after the history changed.
  std::function<void()> OnHistoryChanged;
  // Called with each received telegram (UTF-8) for the status line.
  std::function<void(const std::string& utf8)> OnStatus;
  // Shows one telegram (UTF-8) in a box and returns when the box is closed.
  // May run the event loop meanwhile.
  std::function<void(const std::string& utf8)> ShowBox;

 private:
  void OpenBox(const std::string& utf8);

  EventLoop& loop_;
  int max_open_boxes_;
  int open_boxes_ = 0;
  std::deque<std::string> history_;
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
};

}  // namespace velta

#endif  // VELTA_CLIENT_TELEGRAM_TELEGRAM_INBOX_H_
