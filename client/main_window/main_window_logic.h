#ifndef VELTA_CLIENT_MAIN_WINDOW_MAIN_WINDOW_LOGIC_H_
#define VELTA_CLIENT_MAIN_WINDOW_MAIN_WINDOW_LOGIC_H_

#include <cstdint>
#include <functional>
#include <string>

#include "calendar/holiday_law.h"
#include "client/settings/client_settings.h"
#include "client/common/main_window_shell.h"
#include "client/common/schedule_views.h"
#include "client/common/server_connection.h"
#include "client/settings/settings_store.h"

namespace velta {

// Width of status field 1 for a window `window_width` wide: (width div 10)
// x 9, so 590 gives 531.
int StatusFieldWidth(int window_width);

// The main window's panes for its outer size.
struct PaneSizes {
  int status_width;   // status field 1
  int left_width;     // the day view: width div 2
  int bottom_height;  // week strip and status bar: (height div 5) x 2
  friend bool operator==(const PaneSizes&, const PaneSizes&) = default;
};
PaneSizes PaneSizesFor(int window_width, int window_height);

// A decimal integer typed into a box, or std::invalid_argument with the
// message "'<text>' は有効な整数ではありません。" (also for a number outside
// the 32-bit range).
int32_t ParseBoxNumber(const std::string& text);

// The decisions of the main window TForm1: the shared day-change handler of
// the three views, the toolbar's month navigation and JUMP, and the steps run
// whenever the window becomes active. Qt-free; the window calls it from its
// event handlers (each inside the error guard) and it acts through the
// three interfaces.
//
// All references must outlive this object.
class MainWindowLogic {
 public:
  MainWindowLogic(ScheduleViews& views, MainWindowShell& shell,
                  TClientSettings& settings, SettingsStore& store,
                  ServerConnection& connection);

  // The day-change event of any of the three views: moves the other views
  // to the day (a view ignores a move to the day it shows, which ends the
  // recursion), sets the year and month boxes from the month view (limited
  // to their ranges) and shows the week strip's rokuyo in status field 2.
  void HandleDayChange(int32_t year, uint8_t month, uint8_t day);

  // Toolbar: previous month, today, next month. Previous and next refuse to
  // go beyond 1974 and 2090 ("それ以上の指定はできません。").
  void PreviousMonth();
  void GoToday();
  void NextMonth();
  // "JUMP": day 1 of the boxes' month and year; a text that is not a
  // number raises std::invalid_argument before anything moves.
  void Jump();

  // The steps each time the main window becomes active: boxes, status
  // width, focus, settings, the first-run and missing-port paths, and
  // opening the connection. The settings dialog of the first run and of a
  // missing port takes effect at once; the program goes on. Does nothing while
  // the window is closing, and never runs nested inside itself (a modal dialog
  // that it opens gives the focus back to the window, which would activate it
  // again).
  void Activate();

  // After the settings dialog: reads the settings again and, when the
  // server's host or port changed, moves the connection to the new server.
  // Nothing while an activation runs (it reads them itself).
  void ApplySettings();
  // Called when the configured server changed while a connection had been
  // opened: the program closes it and connects anew.
  std::function<void()> OnServerChanged;

  // Which holiday law the views follow; also decides which old-calendar
  // table gives the rokuyo (the extended one under hlCurrent).
  THolidayLaw HolidayLaw() const { return holiday_law_; }
  void SetHolidayLaw(THolidayLaw law);

  // The rokuyo text of the week strip's day, as status field 2 shows it.
  std::string RokuyoText() const;

 private:
  void SetBoxesFromMonthView();
  void ActivationSteps();
  // Reads the server and link settings. A failure is raised the first time
  // only; repeated, it returns false until a read succeeds.
  bool LoadSettingsOnce();
  void ConnectToConfiguredServer();

  ScheduleViews& views_;
  MainWindowShell& shell_;
  TClientSettings& settings_;
  SettingsStore& store_;
  ServerConnection& connection_;
  THolidayLaw holiday_law_ = hlCurrent;
  bool activating_ = false;
  bool opened_ = false;           // the connection was opened once
  bool port_asked_ = false;       // the missing port was asked for
  std::string settings_failure_;  // the last failure shown
};

}  // namespace velta

#endif  // VELTA_CLIENT_MAIN_WINDOW_MAIN_WINDOW_LOGIC_H_
