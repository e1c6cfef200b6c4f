// The window side of a calendar view: an off-screen image rendered from the
// view's logic, painted by copying, and input forwarded to the logic.
#ifndef VELTA_CALENDAR_WIDGETS_CALENDAR_WIDGET_H_
#define VELTA_CALENDAR_WIDGETS_CALENDAR_WIDGET_H_

#include <QImage>
#include <QWidget>
#include <exception>
#include <functional>
#include <future>
#include <memory>

#include "calendar/calendar_ex.h"
#include "calendar/daily_calendar.h"
#include "calendar/monthly_calendar.h"
#include "calendar/weekly_calendar.h"
#include "calendar/widgets/picture_worker.h"

namespace velta {

// A calendar view widget. A day's tooltip lists its date, rokuyo, entries
// and holiday names. It takes the keyboard focus (by click and tab),
// receives arrow and page keys also inside dialogs, and never erases its
// background: after a change of the logic the whole view is rendered into
// Bitmap() once, before the next paint, and the paint event copies it.
//
// No exception leaves a Qt event handler: an error raised while handling
// input or drawing (the nonexistent days of October 1582, or one thrown by
// an OnDayChange handler) goes to OnError, or to the Qt warning log when
// OnError is unbound.
class CalendarWidget : public QWidget {
 public:
  ~CalendarWidget() override;

  TCustomCalendarEx& Calendar() { return *calendar_; }
  const TCustomCalendarEx& Calendar() const { return *calendar_; }

  // The rendered view, client-area sized (rendered first when a change is
  // not in it yet).
  const QImage& Bitmap();

  // Schedules rendering the view into the bitmap, and a repaint.
  void Redraw();

  // Has `worker` paint the view at the widget's present size, for a widget
  // that is laid out but not shown yet: the window thread goes on building
  // and showing the window, and the first paint takes the picture. A change
  // to the view or its size in the meantime is rendered as usual.
  void PaintAhead(PictureWorker& worker);
  // How many pictures painted ahead were shown as they were (the others
  // were overtaken by a change).
  int AheadPicturesShown() const { return ahead_shown_; }

  // Left-button double-click (after the press has been handled).
  std::function<void()> OnDblClick;
  // A key that produces a character (Escape is 0x1B), after the view's own
  // key handling. Setting the key to 0 consumes it; otherwise the key goes
  // on to the parent (a dialog's Escape and Enter).
  std::function<void(char32_t& key)> OnKeyPress;
  // Any button pressed, in client coordinates, before the view moves.
  std::function<void(Qt::MouseButton button, int x, int y)> OnMouseDown;
  // A context menu asked for at `global` (right button or menu key), after
  // the press has selected the day under the pointer.
  std::function<void(const QPoint& global)> OnContextMenu;
  // An error raised inside an event handler of the view.
  std::function<void(const std::exception& error)> OnError;

  QSize sizeHint() const override;

 protected:
  CalendarWidget(std::unique_ptr<TCustomCalendarEx> calendar, QWidget* parent);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // Runs `action`, reporting any exception; returns whether it succeeded.
  bool Guarded(const std::function<void()>& action);
  void ReportError(const std::exception& error);
  void Render();
  // Makes bitmap_ the size of the widget; returns whether it is new.
  bool FitBitmap();
  // The picture painted ahead, or a null image when painting it failed.
  QImage TakeAhead();
  void LoadWeekdayNames();
  // Shows the tooltip of the day under `at`, or hides the tooltip.
  void ShowDayTooltip(const QPoint& at, const QPoint& global);

  std::unique_ptr<TCustomCalendarEx> calendar_;
  QImage bitmap_;
  bool stale_ = false;  // a change is not rendered into bitmap_ yet
  uint64_t redraws_ = 0;  // counts Redraw(), to tell a picture out of date
  // The picture being painted ahead, with the redraw count and the size it
  // was painted for.
  std::future<QImage> ahead_;
  uint64_t ahead_redraws_ = 0;
  QSize ahead_area_;
  qreal ahead_ratio_ = 0;
  int ahead_shown_ = 0;
};

// A widget over one kind of calendar logic, reachable through Logic().
template <typename TLogic>
class CalendarView : public CalendarWidget {
 public:
  explicit CalendarView(QWidget* parent = nullptr)
      : CalendarWidget(std::make_unique<TLogic>(), parent) {}

  TLogic& Logic() { return static_cast<TLogic&>(Calendar()); }
  const TLogic& Logic() const { return static_cast<const TLogic&>(Calendar()); }
};

using MonthlyCalendarWidget = CalendarView<TMonthlyCalendar>;
using WeeklyCalendarWidget = CalendarView<TWeeklyCalendar>;
using DailyCalendarWidget = CalendarView<TDailyCalendar>;

}  // namespace velta

#endif  // VELTA_CALENDAR_WIDGETS_CALENDAR_WIDGET_H_
