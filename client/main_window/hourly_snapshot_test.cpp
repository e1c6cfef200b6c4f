/*
 * Steps HourlySnapshot with a bound clock in a temporary folder. TickAt sets the time, ticks, and
 * counts how often the list was asked for, which shows whether a write was due.
 */
#include "client/main_window/hourly_snapshot.h"

#include <gtest/gtest.h>

#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

// The day argument lets cases fall in different hours on different days.
LocalTime At(int hour, int minute, int second, int day = 12) {
  return {2026, 9, day, hour, minute, second};
}

class HourlySnapshotTest : public ::testing::Test {
 protected:
  HourlySnapshotTest() {
    snapshot_.Now = [this] { return now_; };
  }

  bool TickAt(LocalTime time) {
    now_ = time;
    return snapshot_.Tick([this] {
      ++asked_;
      return LineList{"5,3,山田年休"};
    });
  }

  TempFolder folder_;
  HourlySnapshot snapshot_{folder_.path()};
  LocalTime now_;
  int asked_ = 0;
};

TEST(ClockTimeTest, FormatsTwoDigitsEach) {
  EXPECT_EQ(FormatClockTime(At(9, 0, 0)), "09:00:00");
  EXPECT_EQ(FormatClockTime(At(23, 59, 7)), "23:59:07");
}

TEST_F(HourlySnapshotTest, WritesAtMinuteZeroSecondZeroOnly) {
  struct Case {
    LocalTime time;
    bool written;
  };
  const Case kCases[] = {
      {At(10, 0, 0), true},      {At(9, 0, 0, 13), true},
      {At(10, 0, 1, 14), false}, {At(10, 1, 0, 15), false},
      {At(0, 0, 0, 16), true},
  };
  for (const Case& c : kCases) {
    // Each case gets a fresh object with no previous tick, so only an exact hh:00:00 writes;
    // 10:00:01 has no earlier tick to have missed the hour.
    HourlySnapshot fresh(folder_.path());
    fresh.Now = [&] { return c.time; };
    EXPECT_EQ(fresh.Tick([] { return LineList{"x"}; }), c.written)
        << FormatClockTime(c.time);
  }
}

TEST_F(HourlySnapshotTest, WritesTheWeekStripsListOncePerHour) {
  EXPECT_FALSE(TickAt(At(9, 59, 59)));
  EXPECT_EQ(asked_, 0);
  EXPECT_TRUE(TickAt(At(10, 0, 0)));
  // SaveLines ends each line with CR LF.
  EXPECT_EQ(ReadBytes(folder_ / "velta.tim"), "5,3,山田年休\r\n");
  // A second tick within the same second does not write again.
  EXPECT_FALSE(TickAt(At(10, 0, 0)));
  // 10:00:01 lies in the hour already written, so the list is not asked for again.
  EXPECT_FALSE(TickAt(At(10, 0, 1)));
  EXPECT_EQ(asked_, 1);
}

TEST_F(HourlySnapshotTest, ALateTickStillWritesTheHoursSnapshot) {
  EXPECT_FALSE(TickAt(At(10, 59, 59)));
  // The previous tick, 10:59:59, lies in hour 10, so 11:00:01 writes. 11:00:02 is then in the
  // written hour.
  EXPECT_TRUE(TickAt(At(11, 0, 1)));
  EXPECT_FALSE(TickAt(At(11, 0, 2)));
  EXPECT_EQ(asked_, 1);
}

}  // namespace
}  // namespace velta
