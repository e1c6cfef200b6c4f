#ifndef VELTA_CLIENT_WINDOW_TEST_SUPPORT_H_
#define VELTA_CLIENT_WINDOW_TEST_SUPPORT_H_

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QWidget>

namespace velta::testing {

// Steps the event loop until `done` holds or five seconds pass.
template <typename Condition>
bool StepUntil(Condition done) {
  QDeadlineTimer deadline(5000);
  while (!done() && !deadline.hasExpired()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

// Saves a picture of `window` when VELTA_SCREENSHOT_DIR is set.
inline void SaveScreenshot(QWidget* window, const char* file) {
  const QString dir = qEnvironmentVariable("VELTA_SCREENSHOT_DIR");
  if (dir.isEmpty()) return;
  QDir().mkpath(dir);
  window->grab().save(QDir(dir).filePath(file));
}

}  // namespace velta::testing

#endif  // VELTA_CLIENT_WINDOW_TEST_SUPPORT_H_
