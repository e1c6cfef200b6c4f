// The main window's event handlers, hooks and its side of MainWindowShell.
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <utility>

#include "client/common/main_window_texts.h"
#include "client/common/shell_message_icon.h"
#include "client/help/help_window.h"
#include "client/main_window/holiday_law_setting.h"
#include "client/main_window/main_window.h"
#include "client/maintenance/month_deletion_dialog.h"
#include "client/settings/settings_dialog.h"
#include "desktop/run_guarded.h"
#include "desktop/window_hiding.h"

namespace velta {
namespace {

// How long CloseWhenNoModal waits before it checks again whether a modal box or dialog is still
// open.
constexpr int kCloseRetryMs = 100;

}  // namespace

bool TForm1::Guard(const std::function<void()>& handler) {
  return RunGuarded(ui_, this, handler);
}

// The pointers are copied as they are. Only the month deletion dialog gets callbacks: it reads the
// week strip's month, reloads the views through the reloader, and sends its change through
// SendChange so the tracker watches it like any other edit.
void TForm1::SetDialogs(const MainWindowDialogs& dialogs) {
  dialogs_ = dialogs;
  if (dialogs_.month_deletion != nullptr) {
    dialogs_.month_deletion->week_strip_month = [this] {
      return static_cast<int>(WeekStrip().Month());
    };
    dialogs_.month_deletion->reload_views = [this] {
      reloader_.MaintenanceDone();
    };
    dialogs_.month_deletion->send_change = [this](const ListChange& change,
                                                  const LineList& before) {
      SendChange(change, before);
    };
  }
}

void TForm1::SetDialogSource(std::function<void()> create) {
  create_dialogs_ = std::move(create);
}

const MainWindowDialogs& TForm1::Dialogs() {
  // std::exchange clears the source before calling it, so the creator runs at most once, even if
  // it calls Dialogs() itself or throws.
  if (create_dialogs_) std::exchange(create_dialogs_, nullptr)();
  return dialogs_;
}

void TForm1::SetEntryDialogOpener(std::function<void(int, int)> open) {
  open_entry_dialog_ = std::move(open);
}

void TForm1::SetModifyDialogOpener(std::function<void()> open) {
  open_modify_dialog_ = std::move(open);
  // Both modify commands need the dialog and a writable list; SetConnected applies the same rule
  // on each later change of state.
  modify_action_->setEnabled(bool(open_modify_dialog_) && Writable());
  modify_button_->setEnabled(bool(open_modify_dialog_) && Writable());
}

void TForm1::SetMonthOverviewOpener(std::function<void()> open) {
  open_month_overview_ = std::move(open);
  // The overview and telegram commands depend only on their opener, not on the connection.
  overview_button_->setEnabled(bool(open_month_overview_));
}

void TForm1::SetTelegramOpener(std::function<void()> open) {
  open_telegram_ = std::move(open);
  telegram_action_->setEnabled(bool(open_telegram_));
}

void TForm1::AddBroadcastListener(
    std::function<void(const LineList&)> listener) {
  broadcast_listeners_.push_back(std::move(listener));
}

void TForm1::AddHolidayLawListener(std::function<void(THolidayLaw)> listener) {
  holiday_law_listeners_.push_back(std::move(listener));
}

void TForm1::SendChange(const ListChange& change, const LineList& before) {
  // The tracker records the change and the list it was made on before the session sends it.
  tracker_.Sent(change, before);
  session_.SendChange(change);
}

void TForm1::SetHolidayLaw(THolidayLaw law) {
  // The blocker keeps the check-mark update from emitting the action's signals while it is synced
  // to `law`.
  const QSignalBlocker block(holiday_law_action_);
  holiday_law_action_->setChecked(law == hlClassic);
  // An unchanged law only syncs the check mark: no listeners run and nothing is stored.
  if (law == logic_.HolidayLaw()) return;
  logic_.SetHolidayLaw(law);
  for (const auto& listener : holiday_law_listeners_) listener(law);
  // Saving comes last and inside the guard, so a store failure is shown while the views and
  // listeners have already switched.
  Guard([&] { SaveHolidayLaw(store_, law); });
}

void TForm1::Activated() {
  Guard([this] { logic_.Activate(); });
}

void TForm1::RestoreFromTray() {
  // Ignored once a close has begun.
  if (closing_) return;
  ShowAndRaise(this);
  Guard([this] { reloader_.TrayRestored(); });
}

void TForm1::TimerTick() {
  Guard([this] {
    // The snapshot gets a function, not the list, so the week strip's list is read only when Tick
    // calls it.
    snapshot_.Tick([this] { return WeekStrip().SpecialDayList(); });
  });
}

void TForm1::OpenEntryDialog() {
  if (!open_entry_dialog_ || closing_) return;
  if (!Writable()) {
    // Not connected takes precedence; otherwise status field 0 shows the read-only reason.
    SetStatusText(0, connected_ ? read_only_ : kNotConnectedReason);
    return;
  }
  // The dialog opens on the month view's month and day, not the week strip's.
  const TMonthlyCalendar& month = MonthView();
  Guard([&] { open_entry_dialog_(month.Month(), month.Day()); });
}

void TForm1::HideToTray() { HideOrMinimize(this); }

void TForm1::RunDialog(QDialog* dialog) {
  if (dialog != nullptr && !closing_) dialog->exec();
}

void TForm1::ShowHelp(int command) {
  HelpWindow* help = Dialogs().help;
  if (help == nullptr) return;
  // Any command other than the two listed opens help on help.
  switch (command) {
    case 3:
      help->ShowContents();
      break;
    case 0x0101:
      help->ShowSearch({});
      break;
    default:
      help->ShowHelpOnHelp();
      break;
  }
}

bool TForm1::event(QEvent* event) {
  // Activation steps are skipped while closing; the event still goes to the base class either way.
  if (event->type() == QEvent::WindowActivate && !closing_) Activated();
  return QMainWindow::event(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  // The base class runs first, then the panes follow the frame size. For a 590x400 frame: status
  // 531, day view 295 wide, bottom 160 minus the status bar's height; std::max keeps a very small
  // window from going negative.
  QMainWindow::resizeEvent(event);
  ApplyPaneSizes();
}

void TForm1::ApplyPaneSizes() {
  const PaneSizes sizes =
      PaneSizesFor(frameGeometry().width(), frameGeometry().height());
  SetStatusWidth(sizes.status_width);
  day_->setFixedWidth(sizes.left_width);
  const int status_height = statusBar()->sizeHint().height();
  bottom_pane_->setFixedHeight(
      std::max(0, sizes.bottom_height - status_height));
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Teardown runs once; the event is still accepted and OnClosed called on every close event.
  if (!closed_) {
    closed_ = true;
    closing_ = true;
    timer_->stop();
    connection_.Close();
  }
  event->accept();
  if (OnClosed) OnClosed();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Escape on any watched object hides the window instead of closing it, and the key is consumed.
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    HideToTray();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// MainWindowShell.

void TForm1::SetYearBox(int32_t year) { year_box_->setValue(year); }

void TForm1::SetMonthBox(int month) { month_box_->setValue(month); }

std::string TForm1::YearBoxText() const {
  return year_box_->cleanText().toStdString();
}

std::string TForm1::MonthBoxText() const {
  return month_box_->cleanText().toStdString();
}

void TForm1::SetStatusText(int field, const std::string& text) {
  // `field` must be 0 or 1; it is not checked.
  status_fields_[field]->setText(QString::fromStdString(text));
}

QString TForm1::StatusText(int field) const {
  return status_fields_[field]->text();
}

void TForm1::SetStatusWidth(int width) {
  status_fields_[0]->setFixedWidth(width);
}

int TForm1::StatusWidth() const { return status_fields_[0]->width(); }

int TForm1::WindowWidth() const { return frameGeometry().width(); }

void TForm1::FocusMonthView() { month_->setFocus(); }

void TForm1::ShowMessage(ShellMessage kind, const std::string& text) {
  ui_.ShowMessage(this, IconOf(kind), {}, QString::fromStdString(text));
}

void TForm1::SetSettingsCaption(const std::string& caption) {
  // Dialogs() may create the dialogs here; without a settings dialog nothing happens.
  if (TForm10* settings = Dialogs().settings) {
    settings->setWindowTitle(QString::fromStdString(caption));
  }
}

void TForm1::ShowSettingsDialog() {
  if (TForm10* settings = Dialogs().settings) settings->exec();
}

void TForm1::CloseWindow() {
  if (closing_) return;
  // closing_ is set at once so other handlers stop, while close() waits for a zero timer, after
  // the current handler has returned.
  closing_ = true;
  QTimer::singleShot(0, this, &TForm1::CloseWhenNoModal);
}

void TForm1::CloseWhenNoModal() {
  // A box or dialog opened by the handler that asked for the close is still
  // open: the window goes once it is closed.
  if (QApplication::activeModalWidget() != nullptr) {
    // Polls every kCloseRetryMs until no modal widget remains.
    QTimer::singleShot(kCloseRetryMs, this, &TForm1::CloseWhenNoModal);
    return;
  }
  close();
}

}  // namespace velta
