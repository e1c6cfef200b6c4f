/*
 * Holds the main window's Qt-free decisions: pane sizes from the window size, parsing the year and
 * month boxes, keeping the three views on one day, month navigation within the navigable years,
 * and the activation path that loads settings and opens the server connection. MainWindowLogic
 * moves views through ScheduleViews, shows results through MainWindowShell, and reads settings
 * from SettingsStore into the shared TClientSettings before configuring ServerConnection.
 * activating_ blocks nested activations and makes ApplySettings defer to a running one. opened_
 * decides whether a changed server is opened directly or handed to OnServerChanged.
 */
#include "client/main_window/main_window_logic.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "calendar/old_calendar.h"
#include "client/common/main_window_texts.h"

namespace velta {

using enum ScheduleView;

// Division comes first, so 599 also gives 531, and 1000 gives 900.
int StatusFieldWidth(int window_width) { return (window_width / 10) * 9; }

PaneSizes PaneSizesFor(int window_width, int window_height) {
  // For an 800x600 window: {720, 400, 240}.
  return {StatusFieldWidth(window_width), window_width / 2,
          (window_height / 5) * 2};
}

int32_t ParseBoxNumber(const std::string& text) {
  int32_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // A leading "+" is accepted as the platform's conversion accepts it.
  if (first != last && *first == '+' && last - first > 1 && first[1] != '-') {
    ++first;
  }
  const auto [end, error] = std::from_chars(first, last, value);
  // Empty text, trailing characters such as "12a", and out-of-range numbers all raise.
  if (text.empty() || error != std::errc() || end != last) {
    throw std::invalid_argument("'" + text + "' は有効な整数ではありません。");
  }
  return value;
}

MainWindowLogic::MainWindowLogic(ScheduleViews& views, MainWindowShell& shell,
                                 TClientSettings& settings,
                                 SettingsStore& store,
                                 ServerConnection& connection)
    : views_(views),
      shell_(shell),
      settings_(settings),
      store_(store),
      connection_(connection) {}

void MainWindowLogic::HandleDayChange(int32_t year, uint8_t month,
                                      uint8_t day) {
  views_.SetDate(kMonth, year, month, day);
  views_.SetDate(kWeek, year, month, day);
  views_.SetDate(kDay, year, month, day);
  SetBoxesFromMonthView();
  // Field 1 is the second status field.
  shell_.SetStatusText(1, RokuyoText());
}

std::string MainWindowLogic::RokuyoText() const {
  const int32_t julius = views_.JuliusDay(kWeek);
  const uint8_t index =
      holiday_law_ == hlCurrent ? ExtendedRokuyo(julius) : Rokuyo(julius);
  // An index beyond the table falls back to entry 0.
  return RokuyoNames[index < RokuyoNames.size() ? index : 0];
}

void MainWindowLogic::SetBoxesFromMonthView() {
  const CivilDate date = views_.Date(kMonth);
  // Only the box is clamped; the month view keeps its own year.
  shell_.SetYearBox(
      std::clamp<int32_t>(date.year, kFirstNavigableYear, kLastNavigableYear));
  shell_.SetMonthBox(date.month);
}

void MainWindowLogic::PreviousMonth() {
  // The limit is checked on the week strip's year, not the month view's.
  if (views_.Date(kWeek).year <= kFirstNavigableYear) {
    shell_.ShowMessage(ShellMessage::kPlain, kNavigationLimitMessage);
    return;
  }
  const CivilDate date = views_.Date(kMonth);
  if (date.month == 1) {
    views_.SetDate(kMonth, date.year - 1, 12, 1);
  } else {
    views_.SetDate(kMonth, date.year, date.month - 1, 1);
  }
  SetBoxesFromMonthView();
}

void MainWindowLogic::GoToday() {
  views_.GoToday(kMonth);
  SetBoxesFromMonthView();
}

void MainWindowLogic::NextMonth() {
  if (views_.Date(kWeek).year >= kLastNavigableYear) {
    shell_.ShowMessage(ShellMessage::kPlain, kNavigationLimitMessage);
    return;
  }
  const CivilDate date = views_.Date(kMonth);
  if (date.month == 12) {
    views_.SetDate(kMonth, date.year + 1, 1, 1);
  } else {
    views_.SetDate(kMonth, date.year, date.month + 1, 1);
  }
  SetBoxesFromMonthView();
}

void MainWindowLogic::Jump() {
  // The month is parsed before the year; either failure throws before any view moves.
  const int32_t month = ParseBoxNumber(shell_.MonthBoxText());
  const int32_t year = ParseBoxNumber(shell_.YearBoxText());
  // The boxes hold 1 to 12 and 1974 to 2090; a typed text outside them is
  // brought to the nearer bound, as the boxes themselves do.
  views_.SetDate(
      kMonth,
      std::clamp<int32_t>(year, kFirstNavigableYear, kLastNavigableYear),
      static_cast<uint8_t>(std::clamp<int32_t>(month, 1, 12)), 1);
  shell_.FocusMonthView();
}

void MainWindowLogic::SetHolidayLaw(THolidayLaw law) {
  holiday_law_ = law;
  views_.SetHolidayLaw(law);
  shell_.SetStatusText(1, RokuyoText());
}

void MainWindowLogic::Activate() {
  if (activating_ || shell_.WindowClosing()) return;
  activating_ = true;
  try {
    ActivationSteps();
  } catch (...) {
    activating_ = false;
    throw;
  }
  activating_ = false;
}

void MainWindowLogic::ActivationSteps() {
  const CivilDate week = views_.Date(kWeek);
  shell_.SetYearBox(week.year);
  shell_.SetMonthBox(week.month);
  shell_.SetStatusWidth(StatusFieldWidth(shell_.WindowWidth()));
  shell_.FocusMonthView();
  // A settings failure already shown stops the steps here without a new box.
  if (!LoadSettingsOnce()) return;

  if (settings_.svrname.empty()) {
    // The first run: the settings take effect as soon as the dialog closes.
    shell_.SetSettingsCaption(kFirstRunCaption);
    shell_.ShowSettingsDialog();
    shell_.SetSettingsCaption(kSettingsCaption);
    if (!LoadSettingsOnce()) return;
  }
  ConnectToConfiguredServer();
}

bool MainWindowLogic::LoadSettingsOnce() {
  try {
    LoadServerSettings(store_, settings_);
    LoadLinkSettings(store_, settings_);
  } catch (const std::exception& e) {
    // Closing the box gives the window the focus again, which would read
    // the same file again: the same failure is shown once.
    if (settings_failure_ == e.what()) return false;
    settings_failure_ = e.what();
    throw;
  }
  settings_failure_.clear();
  return true;
}

void MainWindowLogic::ApplySettings() {
  if (shell_.WindowClosing() || activating_) return;
  if (!LoadSettingsOnce()) return;
  ConnectToConfiguredServer();
}

void MainWindowLogic::ConnectToConfiguredServer() {
  if (settings_.svrname.empty()) {
    // An empty server name gets this default, which is saved.
    settings_.svrname = "127.0.0.1";
    SaveServerSettings(store_, settings_);
  }
  if (settings_.svrport.empty()) {
    // The dialog is offered once; port_asked_ is reset only after a port exists.
    if (!port_asked_) {
      port_asked_ = true;
      shell_.ShowMessage(ShellMessage::kPlain, kMissingPortMessage);
      shell_.ShowSettingsDialog();
      if (!LoadSettingsOnce()) return;
    }
    if (settings_.svrport.empty()) {
      shell_.SetConnected(false);
      shell_.SetStatusText(0, kNoPortStatus);
      return;
    }
  }
  port_asked_ = false;
  // Compared before the new values are set.
  const bool changed = connection_.Host() != settings_.svrname ||
                       connection_.Port() != settings_.svrport;
  connection_.SetHost(settings_.svrname);
  connection_.SetPort(settings_.svrport);
  // The first open goes straight to Open even if the server changed; later changes go through
  // OnServerChanged when it is set.
  if (changed && opened_ && OnServerChanged) {
    // Another server: the standing connection goes, the new one is made.
    OnServerChanged();
    return;
  }
  opened_ = true;
  connection_.Open();
}

}  // namespace velta
