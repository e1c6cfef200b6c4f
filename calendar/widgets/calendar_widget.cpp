/*
 * Bridges one calendar logic object to a Qt widget. Each change the logic reports through OnRedraw
 * bumps a counter and marks the off-screen bitmap stale. The next paint or Bitmap() call then
 * renders the logic's draw list into that bitmap once, and the paint copies it. A picture can
 * instead be painted ahead on a PictureWorker. Render keeps that picture as it is only when no
 * Redraw and no resize happened after it was asked for; otherwise it paints the list over it.
 * Input, wheel, context-menu and tooltip events become logic calls and public callbacks, each run
 * inside Guarded so an exception reaches ReportError instead of leaving the handler.
 */
#include "calendar/widgets/calendar_widget.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <QtDebug>
#include <optional>
#include <stdexcept>
#include <utility>

#include "calendar/day_texts.h"
#include "calendar/widgets/calendar_qt.h"
#include "calendar/widgets/draw_list_painter.h"

namespace velta {
namespace {

// Any key outside the six arrow and page keys yields nullopt. Both keyPressEvent and the
// ShortcutOverride check in event() rely on that to leave the key alone.
std::optional<TCalKey> CalendarKey(int qt_key) {
  switch (qt_key) {
    case Qt::Key_Left:
      return TCalKey::kLeft;
    case Qt::Key_Right:
      return TCalKey::kRight;
    case Qt::Key_Up:
      return TCalKey::kUp;
    case Qt::Key_Down:
      return TCalKey::kDown;
    case Qt::Key_PageUp:
      return TCalKey::kPageUp;
    case Qt::Key_PageDown:
      return TCalKey::kPageDown;
    default:
      return std::nullopt;
  }
}

}  // namespace

CalendarWidget::CalendarWidget(std::unique_ptr<TCustomCalendarEx> calendar,
                               QWidget* parent)
    : QWidget(parent), calendar_(std::move(calendar)) {
  setFocusPolicy(Qt::StrongFocus);
  // Every paint copies a full bitmap over the whole widget, so Qt is told not to clear or fill the
  // background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  LoadWeekdayNames();
  // The hook captures this, so the destructor clears it before calendar_ is destroyed with the
  // other members.
  calendar_->OnRedraw = [this] { Redraw(); };
}

CalendarWidget::~CalendarWidget() { calendar_->OnRedraw = nullptr; }

QSize CalendarWidget::sizeHint() const { return QSize(350, 250); }

void CalendarWidget::LoadWeekdayNames() {
  const QLocale locale;
  std::array<std::string, 7> names;
  // Index 0 is Sunday, so i == 0 asks Qt for day 7 and 1 to 6 map straight across, giving short
  // names from Sunday to Saturday.
  for (int i = 0; i < 7; ++i) {
    // Qt counts Monday = 1 to Sunday = 7.
    names[i] =
        locale.dayName(i == 0 ? 7 : i, QLocale::ShortFormat).toStdString();
  }
  calendar_->SetWeekdayNames(names);
}

void CalendarWidget::Redraw() {
  // Several changes in a row (a new list, then a new day) render once, when
  // the view is painted or its picture is asked for.
  ++redraws_;
  stale_ = true;
  // update() only schedules a paint, so a run of Redraw calls before it leads to a single Render.
  update();
}

void CalendarWidget::PaintAhead(PictureWorker& worker) {
  const QSize area = size();
  // The future stays valid until TakeAhead calls get(), so a second picture is never asked for
  // while one is pending, and none is asked for a zero-sized widget.
  if (area.isEmpty() || ahead_.valid()) return;
  Guarded([&] {
    // The logic lays out for its client size, so that size has to be set before Render builds the
    // draw list handed to the worker.
    if (calendar_->ClientWidth() != area.width() ||
        calendar_->ClientHeight() != area.height()) {
      calendar_->SetClientSize(area.width(), area.height());
    }
    const qreal ratio = devicePixelRatioF();
    // The canvas is in device pixels: a 420x210 widget at ratio 2 gets an 840x420 image, and its
    // pixel ratio lets painters keep using logical coordinates.
    QImage canvas(area * ratio, QImage::Format_RGB32);
    canvas.setDevicePixelRatio(ratio);
    ahead_ = worker.Paint(std::move(canvas), calendar_->Render(),
                          calendar_->Fonts(), palette(),
                          ToQColor(calendar_->Color(), palette()));
    // The redraw count, logical size and ratio recorded here let Render and resizeEvent tell later
    // whether the picture still matches the view.
    ahead_redraws_ = redraws_;
    ahead_area_ = area;
    ahead_ratio_ = ratio;
    // Marked stale so that the first paint or Bitmap() call goes through Render and collects the
    // picture.
    stale_ = true;
  });
}

QImage CalendarWidget::TakeAhead() {
  try {
    // get() blocks until the worker is done and rethrows whatever the painting threw. It also
    // leaves ahead_ invalid, which allows another PaintAhead.
    return ahead_.get();
  } catch (const std::exception& error) {
    ReportError(error);
  } catch (...) {
    ReportError(std::runtime_error("不明なエラーが発生しました。"));
  }
  return QImage();
}

const QImage& CalendarWidget::Bitmap() {
  if (stale_) Render();
  return bitmap_;
}

void CalendarWidget::Render() {
  stale_ = false;
  if (ahead_.valid()) {
    // This comparison must happen before TakeAhead. For example, a count of 5 at PaintAhead and 6
    // now means a Redraw came in that the picture lacks.
    const bool current = ahead_redraws_ == redraws_;
    QImage picture = TakeAhead();
    const bool painted = !picture.isNull();
    // The picture is the canvas for a change made since, unless the size
    // changed too.
    if (painted) bitmap_ = std::move(picture);
    // If the widget was resized in the meantime, FitBitmap swaps the picture for a blank image of
    // the new size and returns true.
    const bool refitted = FitBitmap();
    // Only an up-to-date picture of the right size is shown as it is. In every other case the draw
    // list is painted over the bitmap below.
    if (painted && current && !refitted) {
      ++ahead_shown_;
      return;
    }
  }
  // A zero-sized widget has no bitmap to paint into.
  if (bitmap_.isNull()) return;
  Guarded([this] {
    const DrawList list = calendar_->Render();
    QPainter painter(&bitmap_);
    PaintDrawList(painter, list, calendar_->Fonts(), palette());
  });
}

void CalendarWidget::paintEvent(QPaintEvent*) {
  if (stale_) Render();
  QPainter painter(this);
  painter.drawImage(0, 0, bitmap_);
}

bool CalendarWidget::FitBitmap() {
  const QSize area = size();
  const qreal ratio = devicePixelRatioF();
  // An empty widget drops its bitmap; the return value says whether there was one to drop.
  if (area.isEmpty()) {
    const bool had = !bitmap_.isNull();
    bitmap_ = QImage();
    return had;
  }
  // With the same logical size and ratio, the existing image and its content are kept.
  if (!bitmap_.isNull() &&
      bitmap_.deviceIndependentSize().toSize() == area &&
      bitmap_.devicePixelRatio() == ratio) {
    return false;
  }
  bitmap_ = QImage(area * ratio, QImage::Format_RGB32);
  bitmap_.setDevicePixelRatio(ratio);
  // A new image starts in the view's background colour until Render paints the list onto it.
  bitmap_.fill(ToQColor(calendar_->Color(), palette()));
  return true;
}

void CalendarWidget::resizeEvent(QResizeEvent*) {
  const QSize area = size();
  // When the pending picture already matches the new size, ratio and client size, nothing is done
  // here: Render will take the picture and FitBitmap will keep it.
  if (ahead_.valid() && ahead_area_ == area &&
      ahead_ratio_ == devicePixelRatioF() &&
      calendar_->ClientWidth() == area.width() &&
      calendar_->ClientHeight() == area.height()) {
    return;  // the picture being painted ahead has this size
  }
  FitBitmap();
  if (calendar_->ClientWidth() == area.width() &&
      calendar_->ClientHeight() == area.height()) {
    Redraw();  // same logical size, new image
  } else {
    // Otherwise the logic is only given its new client size; no Redraw is issued here.
    calendar_->SetClientSize(area.width(), area.height());
  }
}

void CalendarWidget::keyPressEvent(QKeyEvent* event) {
  bool handled = false;
  if (const std::optional<TCalKey> key = CalendarKey(event->key())) {
    // A key that failed (the 1582 gap) was still the view's key.
    if (!Guarded([&] { handled = calendar_->KeyDown(*key); })) handled = true;
  }
  const QString text = event->text();
  if (OnKeyPress && !text.isEmpty()) {
    // Only the first code point of the text is passed on. If the handler sets it to 0, the event
    // counts as handled.
    char32_t key = text.toUcs4().value(0);
    Guarded([&] { OnKeyPress(key); });
    if (key == 0) handled = true;
  }
  event->setAccepted(handled);
  // An unhandled key is ignored and passed to QWidget so that it propagates to the parent, for
  // example a dialog's Escape.
  if (!handled) QWidget::keyPressEvent(event);
}

void CalendarWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Guarded([&] {
    // OnMouseDown sees the press before the logic moves the selected day.
    if (OnMouseDown) OnMouseDown(event->button(), at.x(), at.y());
    calendar_->MouseDown(at.x(), at.y());
  });
}

void CalendarWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double-click is a press too, as on the original platform.
  mousePressEvent(event);
  if (event->button() == Qt::LeftButton && OnDblClick) {
    Guarded([this] { OnDblClick(); });
  }
}

void CalendarWidget::wheelEvent(QWheelEvent* event) {
  // angleDelta is in eighths of a degree and one notch is 120. A delta of 240 gives 2 steps, -240
  // gives -2, and 60 gives 0, which leaves the event unused.
  const int steps = event->angleDelta().y() / 120;
  bool used = false;
  if (steps != 0) Guarded([&] { used = calendar_->MouseWheel(steps); });
  event->setAccepted(used);
  if (!used) QWidget::wheelEvent(event);
}

void CalendarWidget::contextMenuEvent(QContextMenuEvent* event) {
  if (!OnContextMenu) {
    event->ignore();
    return;
  }
  // A keyboard request has no pointer position, so the menu is placed at the widget's centre.
  const QPoint global = event->reason() == QContextMenuEvent::Mouse
                            ? event->globalPos()
                            : mapToGlobal(rect().center());
  Guarded([&] { OnContextMenu(global); });
}

void CalendarWidget::ShowDayTooltip(const QPoint& at, const QPoint& global) {
  QString text;
  Guarded([&] {
    const std::optional<int32_t> day = calendar_->DayAt(at.x(), at.y());
    if (!day) return;
    for (const TooltipLine& line : DayTooltip(*calendar_, *day)) {
      if (!text.isEmpty()) text += u'\n';
      // Each tooltip line is its UTF-8 part followed by its decoded CP932 part, and lines are
      // joined with newlines.
      text += QString::fromStdString(line.utf8) + DecodeCp932(line.cp932);
    }
  });
  // Empty text, from a point outside any day or from a caught error, hides any tooltip already
  // shown.
  if (text.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(global, text, this);
  }
}

void CalendarWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) Redraw();
  if (event->type() == QEvent::LocaleChange) LoadWeekdayNames();
}

bool CalendarWidget::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    ShowDayTooltip(help->pos(), help->globalPos());
    return true;
  }
  // Arrow and page keys belong to the view, not to a dialog's focus moves.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Only unmodified arrow and page keys are claimed, with the keypad flag ignored. Accepting the
    // override makes Qt deliver them as key presses rather than as shortcuts or focus moves.
    if (CalendarKey(key->key()) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

bool CalendarWidget::Guarded(const std::function<void()>& action) {
  try {
    action();
    return true;
  } catch (const std::exception& error) {
    ReportError(error);
  } catch (...) {
    ReportError(std::runtime_error("不明なエラーが発生しました。"));
  }
  return false;
}

// A throwing OnError is swallowed and the error falls back to qWarning, so reporting never throws
// out of an event handler.
void CalendarWidget::ReportError(const std::exception& error) {
  if (OnError) {
    try {
      OnError(error);
      return;
    } catch (...) {
    }
  }
  qWarning("%s", error.what());
}

}  // namespace velta
