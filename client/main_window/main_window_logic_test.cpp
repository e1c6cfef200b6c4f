/*
 * Runs MainWindowLogic against fakes for the views, the shell, the settings store and the
 * connection, with no real window or socket. The fixture connects the fake views' day-change
 * callback back into the logic, so setting a date on any fake view drives the logic the way a
 * click in the real window would. The shell's log and message list record what the logic did, in
 * order, and tests compare them with ElementsAre. The tests cover the layout and box-parsing
 * helpers, rokuyo, month navigation and jumps, and the steps of Activate and ApplySettings.
 */
#include "client/main_window/main_window_logic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "client/common/main_window_fakes.h"
#include "client/common/main_window_texts.h"
#include "client/settings/memory_settings_store.h"

namespace velta {
namespace {

using ::testing::ElementsAre;
using testing::FakeConnection;
using testing::FakeScheduleViews;
using testing::FakeShell;
using ::testing::IsEmpty;
using enum ScheduleView;

// Every member is rebuilt for each test, so no state in the views, the shell, the settings or the
// connection carries over between tests.
class MainWindowLogicTest : public ::testing::Test {
 protected:
  // Without this hookup, SetDate on the fake views would never reach HandleDayChange, and the
  // boxes, the status fields and the other views would stay as they were.
  MainWindowLogicTest() {
    views_.OnDayChange = [this](int32_t y, uint8_t m, uint8_t d) {
      logic_.HandleDayChange(y, m, d);
    };
  }

  // Clearing the log and the messages after the move means later expectations see only what the
  // call under test did, not the output of the move itself.
  void MoveMonthView(int32_t year, uint8_t month, uint8_t day) {
    views_.SetDate(kMonth, year, month, day);
    shell_.log.clear();
    shell_.messages.clear();
  }

  CivilDate Date(ScheduleView view) const { return views_.Date(view); }

  FakeScheduleViews views_;
  FakeShell shell_;
  TClientSettings settings_;
  MemorySettingsStore store_;
  FakeConnection connection_;
  // Declared last because members are initialised in declaration order, and the logic takes
  // references to the five members above it.
  MainWindowLogic logic_{views_, shell_, settings_, store_, connection_};
};

// 590 and 599 give the same width of 531, so the field width is not a plain offset from the window
// width; a window of 9 gives 0.
TEST(MainWindowLayoutTest, StatusWidthAndPanesFollowTheWindowSize) {
  EXPECT_EQ(StatusFieldWidth(590), 531);
  EXPECT_EQ(StatusFieldWidth(599), 531);
  EXPECT_EQ(StatusFieldWidth(9), 0);
  EXPECT_EQ(PaneSizesFor(590, 449), (PaneSizes{531, 295, 178}));
  EXPECT_EQ(PaneSizesFor(1001, 700), (PaneSizes{900, 500, 280}));
}

// ParseBoxNumber accepts an optional sign and leading zeros. It rejects empty input, blanks, a
// lone sign, trailing letters, fractions and a value too large to fit.
TEST(MainWindowLayoutTest, BoxNumbersAreDecimalIntegers) {
  EXPECT_EQ(ParseBoxNumber("2026"), 2026);
  EXPECT_EQ(ParseBoxNumber("09"), 9);
  EXPECT_EQ(ParseBoxNumber("-3"), -3);
  EXPECT_EQ(ParseBoxNumber("+7"), 7);
  for (const char* bad : {"", "abc", "12a", " ", "+", "9999999999", "1.5"}) {
    EXPECT_THROW(ParseBoxNumber(bad), std::invalid_argument) << bad;
  }
  // The message quotes the text exactly as it was typed, so the user sees which input was refused.
  try {
    ParseBoxNumber("abc");
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "'abc' は有効な整数ではありません。");
  }
}

// Setting only the day view is enough: the day-change callback moves the month view and the week
// view and rewrites both boxes.
TEST_F(MainWindowLogicTest, ADayChangeMovesAllViewsAndTheBoxes) {
  views_.SetDate(kDay, 2026, 9, 22);
  for (ScheduleView view : {kMonth, kWeek, kDay}) {
    EXPECT_EQ(Date(view), (CivilDate{2026, 9, 22}));
  }
  EXPECT_EQ(shell_.year_box, "2026");
  EXPECT_EQ(shell_.month_box, "9");
  // 2026-09-22 is old 8/12: (8 + 12) mod 6 = 2 -> 先勝.
  EXPECT_EQ(shell_.status[1], "先勝");
}

// Dates outside the boxes' span are clamped in the boxes only: 2091 shows 2090 and 1969 shows
// 1974, while the month box keeps the real month.
TEST_F(MainWindowLogicTest, BoxesAreLimitedToTheirRanges) {
  views_.SetDate(kWeek, 2091, 3, 1);
  EXPECT_EQ(shell_.year_box, "2090");
  EXPECT_EQ(shell_.month_box, "3");
  views_.SetDate(kWeek, 1969, 5, 1);
  EXPECT_EQ(shell_.year_box, "1974");
}

// SetHolidayLaw passes the law to the views and redraws status field 1 at once. The same date,
// 2026-12-12, has a rokuyo under the current law and the fallback text under the classic one.
TEST_F(MainWindowLogicTest, RokuyoFollowsTheHolidayLaw) {
  MoveMonthView(2026, 12, 12);
  EXPECT_EQ(logic_.RokuyoText(), "友引");
  logic_.SetHolidayLaw(hlClassic);
  EXPECT_EQ(views_.holiday_law, hlClassic);
  EXPECT_EQ(shell_.status[1], "不明");
  logic_.SetHolidayLaw(hlCurrent);
  EXPECT_EQ(shell_.status[1], "友引");
  // Before the table begins both laws give "不明".
  views_.SetDate(kMonth, 1980, 1, 1);
  EXPECT_EQ(shell_.status[1], "不明");
}

// Each case starts from a date, moves one month, and states where all three views must end.
// Refused cases stay put and must show exactly one box.
TEST_F(MainWindowLogicTest, MonthNavigationStopsAt1974And2090) {
  struct Case {
    const char* name;
    CivilDate start;
    bool next;
    CivilDate expected;
    bool refused;
  };
  const Case kCases[] = {
      {"jan-1975-back", {1975, 1, 20}, false, {1974, 12, 1}, false},
      {"dec-1974-back-refused", {1974, 12, 1}, false, {1974, 12, 1}, true},
      {"dec-2089-on", {2089, 12, 5}, true, {2090, 1, 1}, false},
      {"jan-2090-on-refused", {2090, 1, 1}, true, {2090, 1, 1}, true},
      {"march-31-back", {2001, 3, 31}, false, {2001, 2, 1}, false},
      {"december-on", {2026, 12, 24}, true, {2027, 1, 1}, false},
  };
  // SCOPED_TRACE puts the case name on any failure inside the loop, so a failure points at the
  // case that broke.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // MoveMonthView clears the log for each case, so the ElementsAre check on a refused case sees
    // only that case's box.
    MoveMonthView(c.start.year, c.start.month, c.start.day);
    if (c.next) {
      logic_.NextMonth();
    } else {
      logic_.PreviousMonth();
    }
    for (ScheduleView view : {kMonth, kWeek, kDay}) {
      EXPECT_EQ(Date(view), c.expected);
    }
    // "march-31-back" lands on 2001-02-01 because navigation always goes to the first of the
    // month, so a 31st that does not exist in February is never produced.
    if (c.refused) {
      EXPECT_THAT(shell_.log,
                  ElementsAre(std::string("box:0:") + kNavigationLimitMessage));
    } else {
      EXPECT_THAT(shell_.messages, IsEmpty());
      EXPECT_EQ(shell_.year_box, std::to_string(c.expected.year));
      EXPECT_EQ(shell_.month_box, std::to_string(c.expected.month));
    }
  }
}

// The expected date is fixed at 2026-09-12, so "today" comes from the fakes rather than the system
// clock.
TEST_F(MainWindowLogicTest, TodayMovesTheMonthView) {
  MoveMonthView(1990, 5, 5);
  logic_.GoToday();
  EXPECT_EQ(Date(kDay), (CivilDate{2026, 9, 12}));
  EXPECT_EQ(shell_.year_box, "2026");
}

// Jump reads both boxes, goes to day 1 of that month, and gives the focus back as its last logged
// step.
TEST_F(MainWindowLogicTest, JumpGoesToTheFirstOfTheBoxesMonth) {
  MoveMonthView(2026, 9, 12);
  shell_.year_box = "2027";
  shell_.month_box = "2";
  logic_.Jump();
  EXPECT_EQ(Date(kWeek), (CivilDate{2027, 2, 1}));
  EXPECT_EQ(shell_.log.back(), "focus");
}

// Either box failing to parse throws before anything moves. The month view keeps its date and the
// log stays empty after both attempts.
TEST_F(MainWindowLogicTest, JumpWithANonNumberMovesNothing) {
  MoveMonthView(2026, 9, 12);
  shell_.year_box = "20x6";
  EXPECT_THROW(logic_.Jump(), std::invalid_argument);
  shell_.year_box = "2026";
  shell_.month_box = "";
  EXPECT_THROW(logic_.Jump(), std::invalid_argument);
  EXPECT_EQ(Date(kMonth), (CivilDate{2026, 9, 12}));
  EXPECT_THAT(shell_.log, IsEmpty());
}

// Activate logs the year, the month, the status width (590 gives 531, as in StatusFieldWidth) and
// the focus. It then copies the stored settings and opens the connection exactly once.
TEST_F(MainWindowLogicTest, ActivationOpensTheConnectionWithTheSettings) {
  store_.values = {{"svrname", "192.168.1.5"},
                   {"svrport", "701"},
                   {"usename", "山田"},
                   {"renport", "702"}};
  MoveMonthView(2026, 9, 12);
  shell_.window_width = 590;
  logic_.Activate();
  EXPECT_THAT(shell_.log,
              ElementsAre("year=2026", "month=9", "width=531", "focus"));
  EXPECT_EQ(settings_.usename, "山田");
  EXPECT_EQ(settings_.renport, "702");
  EXPECT_EQ(connection_.host, "192.168.1.5");
  EXPECT_EQ(connection_.port, "701");
  EXPECT_EQ(connection_.opens, 1);
}

// The log holds one run of the activation steps even though the dialog re-enters Activate. The
// port the dialog stores is used for the single open.
TEST_F(MainWindowLogicTest, FirstRunSettingsTakeEffectAtOnce) {
  // The settings dialog gives the focus back when it closes: the nested
  // activation must not run the steps again.
  shell_.on_settings = [this] {
    logic_.Activate();
    store_.values = {{"svrname", "192.168.1.5"}, {"svrport", "701"}};
  };
  MoveMonthView(2026, 9, 12);
  logic_.Activate();
  EXPECT_THAT(
      shell_.log,
      ElementsAre("year=2026", "month=9", "width=720", "focus",
                  std::string("caption=") + kFirstRunCaption, "settings",
                  std::string("caption=") + kSettingsCaption));
  EXPECT_FALSE(shell_.closing);
  EXPECT_EQ(connection_.host, "192.168.1.5");
  EXPECT_EQ(connection_.port, "701");
  EXPECT_EQ(connection_.opens, 1);
}

// The first activation shows the missing-port box, opens the settings dialog and then sets the
// status. A later activation shows no second box, so the messages still hold only the first one.
TEST_F(MainWindowLogicTest, AMissingPortIsAskedForOnceThenNoted) {
  store_.values = {{"svrname", "srv"}};
  MoveMonthView(2026, 9, 12);
  logic_.Activate();
  EXPECT_THAT(
      shell_.log,
      ElementsAre("year=2026", "month=9", "width=720", "focus",
                  std::string("box:0:") + kMissingPortMessage, "settings",
                  "not-connected", std::string("status0=") + kNoPortStatus));
  EXPECT_FALSE(shell_.closing);
  EXPECT_EQ(connection_.opens, 0);
  // Activated again, no box: the status says what is missing.
  shell_.log.clear();
  logic_.Activate();
  EXPECT_THAT(shell_.messages, ElementsAre(kMissingPortMessage));
  // Given in the dialog, the port takes effect.
  shell_.on_settings = [this] { store_.values["svrport"] = "701"; };
  logic_.ApplySettings();
  EXPECT_EQ(connection_.opens, 0);  // no dialog from ApplySettings itself
  store_.values["svrport"] = "701";
  logic_.ApplySettings();
  EXPECT_EQ(connection_.port, "701");
  EXPECT_EQ(connection_.opens, 1);
}

// The counts add up over the cases: OnServerChanged fires only when the host or the port differs
// from the last applied pair, yet the connection always ends on the new values.
TEST_F(MainWindowLogicTest, AChangedServerMovesTheConnection) {
  store_.values = {{"svrname", "srv"}, {"svrport", "701"}};
  int moves = 0;
  logic_.OnServerChanged = [&] { ++moves; };
  logic_.Activate();
  EXPECT_EQ(connection_.opens, 1);
  struct Case {
    const char* name;
    const char* host;
    const char* port;
    int moves;
  };
  for (const Case& c :
       {Case{"unchanged", "srv", "701", 0}, Case{"other-port", "srv", "702", 1},
        Case{"other-host", "srv2", "702", 2}}) {
    SCOPED_TRACE(c.name);
    store_.values["svrname"] = c.host;
    store_.values["svrport"] = c.port;
    logic_.ApplySettings();
    EXPECT_EQ(moves, c.moves);
    EXPECT_EQ(connection_.host, c.host);
    EXPECT_EQ(connection_.port, c.port);
  }
}

// Only the first failed read throws. Later activations stay quiet until a read succeeds, and after
// that a new failure throws again.
TEST_F(MainWindowLogicTest, AFailedSettingsReadIsShownOnceUntilItSucceeds) {
  store_.values = {{"svrname", "srv"}, {"svrport", "701"}};
  store_.unreadable = {"svrport"};
  EXPECT_THROW(logic_.Activate(), ESettingsStoreError);
  // Closing the box activates the window again: no second box.
  EXPECT_NO_THROW(logic_.Activate());
  EXPECT_NO_THROW(logic_.Activate());
  EXPECT_EQ(connection_.opens, 0);
  store_.unreadable.clear();
  logic_.Activate();
  EXPECT_EQ(connection_.opens, 1);
  // A new failure after a good read is shown again.
  store_.unreadable = {"svrport"};
  EXPECT_THROW(logic_.Activate(), ESettingsStoreError);
}

}  // namespace
}  // namespace velta
