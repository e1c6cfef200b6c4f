// A thread that paints calendar pictures while the window thread does
// something else, such as building the rest of the window at start.
#ifndef VELTA_CALENDAR_WIDGETS_PICTURE_WORKER_H_
#define VELTA_CALENDAR_WIDGETS_PICTURE_WORKER_H_

#include <QColor>
#include <QImage>
#include <QPalette>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "calendar/cal_ex_drawing.h"
#include "calendar/cal_ex_fonts.h"

namespace velta {

// Runs posted work in order on one thread of its own, started with the
// first work. Qt keeps font engines per thread, so fonts a piece of work
// has looked up are ready for the pictures painted after it. Without a
// thread to be had, work runs at once on the caller's thread.
class PictureWorker {
 public:
  PictureWorker() = default;
  // Waits for the work in hand.
  ~PictureWorker();
  PictureWorker(const PictureWorker&) = delete;
  PictureWorker& operator=(const PictureWorker&) = delete;

  // An exception that leaves `work` is dropped.
  void Post(std::function<void()> work);

  // `canvas` filled with `background`, then `list` painted on it. The
  // future carries the picture, or the exception painting raised.
  std::future<QImage> Paint(QImage canvas, DrawList list, TCalExFonts fonts,
                            QPalette palette, QColor background);

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> work_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace velta

#endif  // VELTA_CALENDAR_WIDGETS_PICTURE_WORKER_H_
