#ifndef VELTA_CLIENT_COMMON_WINDOW_TEST_SUPPORT_H_
#define VELTA_CLIENT_COMMON_WINDOW_TEST_SUPPORT_H_

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "calendar/monthly_calendar.h"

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

// Runs `act` once `dialog` is open (inside its modal loop); gives up when it
// has not opened within about five seconds.
inline void WhenShown(QWidget* dialog, std::function<void()> act,
                      int tries_left = 500) {
  QTimer::singleShot(10, dialog, [dialog, act, tries_left] {
    if (dialog->isVisible()) {
      act();
    } else if (tries_left > 0) {
      WhenShown(dialog, act, tries_left - 1);
    }
  });
}

// The centre of the month view's cell that shows `julius`; nothing when the
// day is not shown.
inline std::optional<QPoint> CellCentre(const TMonthlyCalendar& month,
                                        int32_t julius) {
  for (int row = 1; row < month.RowCount(); ++row) {
    for (int column = 0; column < 7; ++column) {
      if (month.CellDay(column, row) != julius) continue;
      const TRect rect = month.CellRect(column, row);
      return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
  }
  return std::nullopt;
}

}  // namespace velta::testing

#endif  // VELTA_CLIENT_COMMON_WINDOW_TEST_SUPPORT_H_
