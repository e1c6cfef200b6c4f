/*
 * Test doubles for the main window's logic. FakeScheduleViews keeps three views as plain values,
 * FakeShell records each window call as a short text in log, and FakeConnection counts opens,
 * closes and receives while collecting sent text. Fields are public, so a test can preset state
 * such as scripted receives or the window width, and read the results afterwards. The hooks
 * OnDayChange, on_message and on_settings let a test act at the moment the logic calls out, for
 * example to change a view in the middle of a handler.
 */
#ifndef VELTA_CLIENT_COMMON_MAIN_WINDOW_FAKES_H_
#define VELTA_CLIENT_COMMON_MAIN_WINDOW_FAKES_H_

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "client/common/main_window_shell.h"
#include "client/common/schedule_views.h"
#include "client/common/server_connection.h"

namespace velta::testing {

// Three views as plain values. A move to another day raises OnDayChange
// like the calendar controls do; a move to the day on show raises nothing.
class FakeScheduleViews : public ScheduleViews {
 public:
  // One view's state; julius is a Julian day number that SetDate and GoToday change through
  // MoveTo.
  struct View {
    LineList special;
    LineList holiday;
    int32_t julius = 2451545;  // 2000-01-01
  };

  const LineList& SpecialDayList(ScheduleView view) const override {
    return Get(view).special;
  }
  void SetSpecialDayList(ScheduleView view, LineList lines) override {
    Get(view).special = std::move(lines);
  }
  // Appends to this view's own list only: the views here never share a list, so an append to one
  // leaves the others as they were.
  void AppendSpecialDayLine(ScheduleView view, std::string line) override {
    Get(view).special.push_back(std::move(line));
  }
  const LineList& HolidayList(ScheduleView view) const override {
    return Get(view).holiday;
  }
  void SetHolidayList(ScheduleView view, LineList lines) override {
    Get(view).holiday = std::move(lines);
  }
  void SetHolidayLaw(THolidayLaw law) override { holiday_law = law; }
  int32_t JuliusDay(ScheduleView view) const override {
    return Get(view).julius;
  }
  void SetDate(ScheduleView view, int32_t year, uint8_t month,
               uint8_t day) override {
    MoveTo(view, DateToJulius(year, month, day));
  }
  void GoToday(ScheduleView view) override { MoveTo(view, today); }

  // The callback gets the date converted back from the day number, and it is skipped when no test
  // has set it.
  void MoveTo(ScheduleView view, int32_t julius) {
    if (Get(view).julius == julius) return;
    Get(view).julius = julius;
    const CivilDate date = JuliusToDate(julius);
    if (OnDayChange) OnDayChange(date.year, date.month, date.day);
  }

  // Indexes views by the enum's integer value, which must lie in 0 to 2 for the array of three.
  View& Get(ScheduleView view) { return views[static_cast<int>(view)]; }
  const View& Get(ScheduleView view) const {
    return views[static_cast<int>(view)];
  }

  std::array<View, 3> views;
  // The day GoToday moves to; a test sets it to make the jump land on another day or stay put.
  int32_t today = 2461296;  // 2026-09-12
  THolidayLaw holiday_law = hlClassic;
  std::function<void(int32_t, uint8_t, uint8_t)> OnDayChange;
};

// Records what the logic does to the window, in order, as short texts:
// "year=1975", "status0=...", "box:<kind>:<text>", "settings", "caption=..",
// "close", "focus".
class FakeShell : public MainWindowShell {
 public:
  void SetYearBox(int32_t year) override {
    year_box = std::to_string(year);
    log.push_back("year=" + year_box);
  }
  void SetMonthBox(int month) override {
    month_box = std::to_string(month);
    log.push_back("month=" + month_box);
  }
  std::string YearBoxText() const override { return year_box; }
  std::string MonthBoxText() const override { return month_box; }
  // field indexes an array of two, so only fields 0 and 1 may be given.
  void SetStatusText(int field, const std::string& text) override {
    status[field] = text;
    log.push_back("status" + std::to_string(field) + "=" + text);
  }
  void SetStatusWidth(int width) override {
    status_width = width;
    log.push_back("width=" + std::to_string(width));
  }
  int WindowWidth() const override { return window_width; }
  void FocusMonthView() override { log.push_back("focus"); }
  // The kind appears in the log as its enum's integer value, for example kWarning as 2.
  void ShowMessage(ShellMessage kind, const std::string& text) override {
    messages.push_back(text);
    log.push_back("box:" + std::to_string(static_cast<int>(kind)) + ":" + text);
    if (on_message) on_message(text);
  }
  void SetSettingsCaption(const std::string& caption) override {
    log.push_back("caption=" + caption);
  }
  void ShowSettingsDialog() override {
    log.push_back("settings");
    if (on_settings) on_settings();
  }
  void SetConnected(bool value) override {
    connected = value;
    log.push_back(value ? "connected" : "not-connected");
  }
  // An empty reason updates read_only but adds no log entry, so the log shows only the turns into
  // read-only mode.
  void SetReadOnly(const std::string& reason) override {
    read_only = reason;
    if (!reason.empty()) log.push_back("read-only=" + reason);
  }
  void CloseWindow() override {
    closing = true;
    log.push_back("close");
  }
  bool WindowClosing() const override { return closing; }

  // These are the texts YearBoxText and MonthBoxText return until the logic or a test sets the
  // boxes.
  std::string year_box = "1974";
  std::string month_box = "1";
  std::array<std::string, 2> status;
  int status_width = 400;
  int window_width = 800;
  bool closing = false;
  bool connected = false;
  std::string read_only;
  std::vector<std::string> messages;
  std::vector<std::string> log;
  std::function<void(const std::string&)> on_message;
  std::function<void()> on_settings;
};

// A connection that records calls and hands out scripted receives.
class FakeConnection : public ServerConnection {
 public:
  std::string Host() const override { return host; }
  void SetHost(const std::string& value) override { host = value; }
  std::string Port() const override { return port; }
  void SetPort(const std::string& value) override { port = value; }
  void Open() override { ++opens; }
  void Close() override { ++closes; }
  // Each sent text is appended with no separator, so a test compares the whole concatenated
  // stream.
  void SendText(const std::string& text) override { sent += text; }
  // The next scripted receive, else "x" (a byte of an older server).
  std::string ReceiveText() override {
    ++receives;
    // An exhausted script never blocks, and each call past its end still counts in receives.
    if (incoming.empty()) return "x";
    std::string text = std::move(incoming.front());
    incoming.pop_front();
    return text;
  }
  std::string LocalHostName() override { return "PC12"; }
  std::string LocalPort() override { return "1032"; }

  std::string host;
  std::string port;
  int opens = 0;
  int closes = 0;
  int receives = 0;
  std::deque<std::string> incoming;
  std::string sent;
};

}  // namespace velta::testing

#endif  // VELTA_CLIENT_COMMON_MAIN_WINDOW_FAKES_H_
