#ifndef VELTA_CLIENT_MAIN_WINDOW_MAIN_WINDOW_H_
#define VELTA_CLIENT_MAIN_WINDOW_MAIN_WINDOW_H_

#include <QMainWindow>
#include <QPointer>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "calendar/widgets/calendar_widget.h"
#include "client/common/calendar_schedule_views.h"
#include "client/common/main_window_shell.h"
#include "client/common/schedule_reloader.h"
#include "client/main_window/hourly_snapshot.h"
#include "client/main_window/main_window_logic.h"
#include "client/maintenance/list_maintenance_commands.h"
#include "client/session/change_tracker.h"
#include "client/session/server_session.h"
#include "client/session/tcp_server_connection.h"
#include "client/settings/client_settings.h"
#include "desktop/platform_ui.h"
#include "net/event_loop.h"

class QAction;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace velta {

class HelpWindow;
class TForm4;
class TForm9;
class TForm10;
class TOKBottomDlg;

// The windows the main window opens, handed over once they exist; any may be
// null (its command then does nothing).
struct MainWindowDialogs {
  TOKBottomDlg* about = nullptr;
  TForm4* user_directory = nullptr;
  TForm9* month_deletion = nullptr;
  TForm10* settings = nullptr;
  HelpWindow* help = nullptr;
};

// "velta": the client's main window. Day view (DailyCalendar1) left, month
// view (MonthlyCalendar1) right, week strip (WeeklyCalendar1) at the bottom
// above the two-field status bar; the toolbar and the menus of the program.
//
// Owns the three views, the server connection and the list copies; all
// decisions live in MainWindowLogic, ScheduleReloader, ServerSession and
// HourlySnapshot. Every handler runs inside the error guard.
//
// The windows built later join through the hooks below: each Set*Opener
// enables its menu item and toolbar button.
class TForm1 : public QMainWindow, public MainWindowShell {
 public:
  // `folder` is the working (shared) folder. `store`, `ui` and `loop` must
  // outlive the window. The constructor loads "velta.lst" (a failure is
  // shown and the views start empty), or takes `list_ahead`, the list read
  // ahead (ReadListAhead), and moves the views to today.
  TForm1(std::filesystem::path folder, SettingsStore& store, PlatformUi& ui,
         EventLoop& loop, QWidget* parent = nullptr,
         std::shared_future<SharedDayList> list_ahead = {});
  ~TForm1() override;

  void SetDialogs(const MainWindowDialogs& dialogs);
  // Called once, before the first use of a dialog, when the dialogs are
  // created later than the window: it is expected to call SetDialogs.
  void SetDialogSource(std::function<void()> create);

  // Hooks of the windows built later.
  // Entry input (TForm2): a double click on the week strip or the month
  // view calls it with the month view's month and day.
  void SetEntryDialogOpener(std::function<void(int month, int day)> open);
  // "修正(&S)" and the modify button (TForm3).
  void SetModifyDialogOpener(std::function<void()> open);
  // The month overview button (TForm5).
  void SetMonthOverviewOpener(std::function<void()> open);
  // "発信(&T)" (TForm8).
  void SetTelegramOpener(std::function<void()> open);
  // Receives the month view's list after every broadcast (the month
  // overview's strips, the modification dialog's full list).
  void AddBroadcastListener(std::function<void(const LineList&)> listener);
  // Called after the holiday law changed (the month overview follows).
  void AddHolidayLawListener(std::function<void(THolidayLaw)> listener);

  // Sends `change` to the server as an update notice (the sender has
  // written "velta.tmp" for a server that reads only that file) and
  // watches for a published list that shows it; `before` is the list the
  // change was made on. A change that does not arrive is reported in a
  // warning box that names it.
  void SendChange(const ListChange& change, const LineList& before);
  ChangeTracker& Tracker() { return tracker_; }

  TClientSettings& Settings() { return settings_; }
  // The three views' lists, for the entry input dialog.
  ScheduleViews& Views() { return views_; }
  TMonthlyCalendar& MonthView() { return month_->Logic(); }
  TWeeklyCalendar& WeekStrip() { return week_->Logic(); }
  TDailyCalendar& DayView() { return day_->Logic(); }
  MonthlyCalendarWidget* MonthlyCalendar1() const { return month_; }
  WeeklyCalendarWidget* WeeklyCalendar1() const { return week_; }
  DailyCalendarWidget* DailyCalendar1() const { return day_; }
  // Lays the hidden window out and has `worker` paint the week strip at its
  // laid-out size while the window is shown; the first paint takes the
  // picture.
  void PaintWeekStripAhead(PictureWorker& worker);
  MainWindowLogic& Logic() { return logic_; }
  TcpServerConnection& Connection() { return connection_; }
  ScheduleReloader& Reloader() { return reloader_; }
  ListMaintenance& Maintenance() { return maintenance_; }
  const std::filesystem::path& Folder() const { return folder_; }

  THolidayLaw HolidayLaw() const { return logic_.HolidayLaw(); }
  // Switches the law of the views, stores the choice and tells listeners.
  void SetHolidayLaw(THolidayLaw law);

  // The steps of a window activation; the window runs them on every
  // activation, tests call them directly.
  void Activated();
  // Tries to reach the server at once when it is not connected.
  void RetryConnectionNow();
  // A double click on the tray icon: shows the window and reloads the list.
  void RestoreFromTray();
  // One tick of the 1000 ms timer.
  void TimerTick();
  // Replaces the clock of the hourly snapshot (tests).
  HourlySnapshot& Snapshot() { return snapshot_; }

  // Runs `handler` in the error guard, parented to this window.
  bool Guard(const std::function<void()>& handler);

  // Called once the window has closed (the program quits).
  std::function<void()> OnClosed;

  // MainWindowShell.
  void SetYearBox(int32_t year) override;
  void SetMonthBox(int month) override;
  std::string YearBoxText() const override;
  std::string MonthBoxText() const override;
  void SetStatusText(int field, const std::string& text) override;
  void SetStatusWidth(int width) override;
  int WindowWidth() const override;
  void FocusMonthView() override;
  void ShowMessage(ShellMessage kind, const std::string& text) override;
  void SetSettingsCaption(const std::string& caption) override;
  void ShowSettingsDialog() override;
  void SetConnected(bool connected) override;
  void SetReadOnly(const std::string& reason) override;
  // Whether the dialogs write their whole proposal to "velta.tmp" (for an
  // older server only).
  bool WritesProposal() const { return session_.WritesProposal(); }
  // The connection to the server, for the windows that ask it (変更履歴).
  ServerSession& Session() { return session_; }
  // Whether the list may be changed now: connected and not read-only.
  bool CanChangeList() const { return Writable(); }
  // `action` changes the shared files: it is off while not connected.
  void AddChangingAction(QAction* action);
  void CloseWindow() override;
  bool WindowClosing() const override { return closing_; }

  QString StatusText(int field) const;
  int StatusWidth() const;

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildViews();
  void BuildMenus();
  void BuildToolBar();
  void BuildStatusBar();
  void BindViews();
  // Binds the session's timers and the logic's server change.
  void BindSession();
  void ApplyPaneSizes();
  void OpenEntryDialog();
  void HideToTray();
  void CloseWhenNoModal();
  void RunDialog(QDialog* dialog);
  // The dialogs, created by the dialog source on first use.
  const MainWindowDialogs& Dialogs();
  void ShowHelp(int command);

  std::filesystem::path folder_;
  SettingsStore& store_;
  PlatformUi& ui_;
  TClientSettings settings_;

  // Parented to the window once the layout is built.
  MonthlyCalendarWidget* month_ = new MonthlyCalendarWidget;
  WeeklyCalendarWidget* week_ = new WeeklyCalendarWidget;
  DailyCalendarWidget* day_ = new DailyCalendarWidget;
  QWidget* bottom_pane_ = nullptr;
  QSpinBox* year_box_ = nullptr;
  QSpinBox* month_box_ = nullptr;
  QPushButton* jump_button_ = nullptr;
  QLabel* status_fields_[2] = {nullptr, nullptr};
  QTimer* timer_ = nullptr;

  QAction* modify_action_ = nullptr;
  QAction* modify_button_ = nullptr;
  QAction* overview_button_ = nullptr;
  QAction* telegram_action_ = nullptr;
  QAction* sort_action_ = nullptr;
  QAction* holiday_law_action_ = nullptr;
  // Commands that change shared files: off while not connected.
  std::vector<QAction*> changing_actions_;
  bool connected_ = true;  // not known to be disconnected
  std::string read_only_;  // why the list may not be changed, if so
  // Connected and allowed to change the list.
  bool Writable() const { return connected_ && read_only_.empty(); }

  CalendarScheduleViews views_{month_->Logic(), week_->Logic(), day_->Logic()};
  TcpServerConnection connection_;
  ScheduleReloader reloader_;
  ChangeTracker tracker_;
  MainWindowLogic logic_;
  ServerSession session_;
  HourlySnapshot snapshot_;
  ListMaintenance maintenance_;
  ListMaintenanceCommands commands_;
  MainWindowDialogs dialogs_;
  std::function<void()> create_dialogs_;

  std::function<void(int, int)> open_entry_dialog_;
  std::function<void()> open_modify_dialog_;
  std::function<void()> open_month_overview_;
  std::function<void()> open_telegram_;
  std::vector<std::function<void(const LineList&)>> broadcast_listeners_;
  std::vector<std::function<void(THolidayLaw)>> holiday_law_listeners_;

  bool closing_ = false;
  bool closed_ = false;
};

}  // namespace velta

#endif  // VELTA_CLIENT_MAIN_WINDOW_MAIN_WINDOW_H_
