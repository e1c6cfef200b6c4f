/*
 * Keeps one worker thread, started lazily by the first Post. Post queues work under the mutex and
 * wakes Run, which takes items in posting order and runs each one unlocked. The destructor sets
 * stopping_ and wakes the thread, then joins it once the queue is empty, so pending work still
 * runs. Paint wraps a fill-and-draw job in a shared promise, and the caller gets the picture or
 * the exception through the future.
 */
#include "calendar/widgets/picture_worker.h"

#include <QPainter>
#include <memory>
#include <system_error>
#include <utility>

#include "calendar/widgets/draw_list_painter.h"

namespace velta {

PictureWorker::~PictureWorker() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void PictureWorker::Post(std::function<void()> work) {
  {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        // The lock is released before the work runs inline, because std::mutex is not recursive
        // and work that posts again would otherwise block on it.
        lock.unlock();
        work();
        return;
      }
    }
    work_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void PictureWorker::Run() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !work_.empty(); });
      if (work_.empty()) return;  // stopping, and nothing left
      work = std::move(work_.front());
      work_.pop_front();
    }
    try {
      work();
    } catch (...) {
      // Work reports its own failures (Paint through its future); one that
      // escapes must not end the program from this thread.
    }
  }
}

std::future<QImage> PictureWorker::Paint(QImage canvas, DrawList list,
                                         TCalExFonts fonts, QPalette palette,
                                         QColor background) {
  // The promise is held in a shared_ptr because std::function needs a copyable callable, and
  // std::promise can only be moved.
  auto promise = std::make_shared<std::promise<QImage>>();
  std::future<QImage> picture = promise->get_future();
  Post([promise, canvas = std::move(canvas), list = std::move(list),
        fonts = std::move(fonts), palette = std::move(palette),
        background]() mutable {
    try {
      canvas.fill(background);
      {
        QPainter painter(&canvas);
        PaintDrawList(painter, list, fonts, palette);
      }
      promise->set_value(std::move(canvas));
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  return picture;
}

}  // namespace velta
