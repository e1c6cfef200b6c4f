/*
 * Tests the overview logic without a window. The fixture builds five strips configured as in the
 * overview, each reading "today" from today_, and a temporary "velta.lst". FirstWeekdayOfMonth is
 * compared with std::chrono for every month from 1900 to 2200. ConfigureOverviewStrip is checked
 * against the expected colours, fonts and holiday list. The fixture tests cover where strips land
 * in months of different lengths and weekdays, navigation across a year, strips moved by hand, an
 * unreadable list, creation, broadcasts and holiday rules.
 */
#include "client/overview/month_overview_logic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "calendar/julius.h"
#include "schedule/cp932.h"
#include "schedule/file_error.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

TEST(FirstWeekdayOfMonthTest, AgreesWithChronoOverThreeCenturies) {
  namespace chr = std::chrono;
  for (int year = 1900; year <= 2200; ++year) {
    for (unsigned month = 1; month <= 12; ++month) {
      const chr::weekday expected{
          chr::sys_days{chr::year{year} / chr::month{month} / 1}};
      // c_encoding counts Sunday as 0 through Saturday as 6, the order the result is expected to
      // use.
      ASSERT_EQ(FirstWeekdayOfMonth(year, static_cast<uint8_t>(month)),
                expected.c_encoding())
          << year << "-" << month;
    }
  }
}

TEST(ConfigureOverviewStripTest, GivesTheOverviewLayout) {
  TWeeklyCalendar strip;
  // Starts on Wednesday so that the check for dowSun shows the configuration changed it.
  strip.SetFirstDayOfWeek(dowWed);
  ConfigureOverviewStrip(strip);
  EXPECT_EQ(strip.Color(), clInfoBk);
  EXPECT_EQ(strip.BorderColor(), clInfoText);
  EXPECT_EQ(strip.FirstDayOfWeek(), dowSun);
  EXPECT_FALSE(strip.Fonts().Synchronize());
  const TColor kColors[] = {clBlack, clBlue,  clRed,  clWhite,
                            clRed,   clGreen, clBlack};
  for (int i = 0; i < TCalExFonts::kCount; ++i) {
    EXPECT_EQ(strip.Fonts().Font(i).name, "ＭＳ Ｐゴシック") << i;
    EXPECT_EQ(strip.Fonts().Font(i).height, -16) << i;
    EXPECT_EQ(strip.Fonts().Font(i).color, kColors[i]) << i;
  }
  ASSERT_EQ(strip.HolidayList().size(), 13u);
  EXPECT_EQ(strip.HolidayList().front(), EncodeCp932("1,1,元旦"));
  EXPECT_EQ(strip.HolidayList().back(), EncodeCp932("12,23,天皇誕生日"));
}

class MonthOverviewLogicTest : public ::testing::Test {
 protected:
  MonthOverviewLogicTest() {
    MonthOverviewLogic::Strips pointers;
    for (int i = 0; i < MonthOverviewLogic::kStripCount; ++i) {
      strips_[i] = std::make_unique<TWeeklyCalendar>();
      ConfigureOverviewStrip(*strips_[i]);
      // Every strip reads today_, so ShowMonthOf only has to set it before running CurrentMonth.
      strips_[i]->TodayJulius = [this] { return today_; };
      pointers[i] = strips_[i].get();
    }
    // Written before the logic is built; the list is read only when a step runs.
    WriteBytes(folder_ / "velta.lst", "6,5,Abe\r\n");
    logic_ = std::make_unique<MonthOverviewLogic>(pointers, folder_.path());
  }

  // Shows the month of `date` as "当月へ" does on that day.
  void ShowMonthOf(int32_t year, uint8_t month, uint8_t day) {
    today_ = DateToJulius(year, month, day);
    logic_->CurrentMonth();
  }

  // The first row's date and the current day of strip `i`.
  CivilDate FirstRow(int i) { return JuliusToDate(strips_[i]->WeekStart()); }
  CivilDate Current(int i) {
    return {strips_[i]->Year(), strips_[i]->Month(), strips_[i]->Day()};
  }

  TempFolder folder_;
  int32_t today_ = DateToJulius(2001, 6, 5);
  std::unique_ptr<TWeeklyCalendar> strips_[MonthOverviewLogic::kStripCount];
  std::unique_ptr<MonthOverviewLogic> logic_;
};

TEST_F(MonthOverviewLogicTest, StripsSpreadOverTheMonthFromItsFirst) {
  struct Case {
    const char* name;
    CivilDate today;
    TDayOfWeek first_weekday;
    // Current day and first row of strips 1 to 5.
    CivilDate current[5];
    CivilDate first_row[5];
  };
  // August 2001 starts on a Wednesday and has a 29th, so every strip is on 1+7i. February 2001
  // lacks the 29th, so strip 5 falls back to the 1st. Leap-year February 2004 keeps it. October
  // 1582 lacks the 5th to the 14th, so strip 2 falls back to the 1st. Strip 3's Monday-start week
  // before Friday the 15th also begins on the 1st.
  const Case kCases[] = {
      {"wednesday-first-31-days",
       {2001, 8, 20},
       dowWed,
       {{2001, 8, 1},
        {2001, 8, 8},
        {2001, 8, 15},
        {2001, 8, 22},
        {2001, 8, 29}},
       {{2001, 8, 1},
        {2001, 8, 8},
        {2001, 8, 15},
        {2001, 8, 22},
        {2001, 8, 29}}},
      {"february-common-year",
       {2001, 2, 20},
       dowThu,
       {{2001, 2, 1}, {2001, 2, 8}, {2001, 2, 15}, {2001, 2, 22}, {2001, 2, 1}},
       {{2001, 2, 1},
        {2001, 2, 8},
        {2001, 2, 15},
        {2001, 2, 22},
        {2001, 2, 1}}},
      {"february-leap-year",
       {2004, 2, 10},
       dowSun,
       {{2004, 2, 1},
        {2004, 2, 8},
        {2004, 2, 15},
        {2004, 2, 22},
        {2004, 2, 29}},
       {{2004, 2, 1},
        {2004, 2, 8},
        {2004, 2, 15},
        {2004, 2, 22},
        {2004, 2, 29}}},
      {"october-1582-lacks-the-8th",
       {1582, 10, 20},
       dowMon,
       {{1582, 10, 1},
        {1582, 10, 1},
        {1582, 10, 15},
        {1582, 10, 22},
        {1582, 10, 29}},
       // Monday 1 October is followed by Friday 15 October.
       {{1582, 10, 1},
        {1582, 10, 1},
        {1582, 10, 1},
        {1582, 10, 18},
        {1582, 10, 25}}},
  };
  for (const Case& c : kCases) {
    // All cases share one fixture, so each case also proves that CurrentMonth repositions strips
    // left in the previous case's month.
    ShowMonthOf(c.today.year, c.today.month, c.today.day);
    EXPECT_EQ(logic_->ShownYear(), c.today.year) << c.name;
    EXPECT_EQ(logic_->ShownMonth(), c.today.month) << c.name;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(strips_[i]->FirstDayOfWeek(), c.first_weekday)
          << c.name << " strip " << i + 1;
      EXPECT_EQ(Current(i), c.current[i]) << c.name << " strip " << i + 1;
      EXPECT_EQ(FirstRow(i), c.first_row[i]) << c.name << " strip " << i + 1;
    }
  }
  // A 31-day month: strip 5 runs on into the 1st to 4th of the next month.
  ShowMonthOf(2001, 8, 20);
  // Strip 5's row starts on Wednesday 29 August, so its seventh day, WeekStart + 6, is 4
  // September.
  EXPECT_EQ(JuliusToDate(strips_[4]->WeekStart() + 6), (CivilDate{2001, 9, 4}));
}

TEST_F(MonthOverviewLogicTest, NavigationCrossesTheYearAndReloadsTheList) {
  ShowMonthOf(2001, 12, 24);
  EXPECT_EQ(logic_->YearLabel(), 2001);
  // The file's single line arrives without its CRLF.
  EXPECT_EQ(strips_[0]->SpecialDayList(), LineList{"6,5,Abe"});

  // The new bytes differ from the last load, so NextMonth splits them again and all five strips
  // get the new list.
  WriteBytes(folder_ / "velta.lst", "1,2,Ito\r\n");
  logic_->NextMonth();
  EXPECT_EQ(Current(0), (CivilDate{2002, 1, 1}));
  EXPECT_EQ(Current(4), (CivilDate{2002, 1, 29}));
  EXPECT_EQ(logic_->YearLabel(), 2002);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(strips_[i]->SpecialDayList(), LineList{"1,2,Ito"}) << i;
  }

  logic_->PreviousMonth();
  EXPECT_EQ(Current(0), (CivilDate{2001, 12, 1}));
  EXPECT_EQ(logic_->YearLabel(), 2001);
  logic_->PreviousMonth();
  // Two steps back from January 2002 show November 2001, where strip 2 is on the 8th.
  EXPECT_EQ(Current(1), (CivilDate{2001, 11, 8}));

  // "当月へ" comes back to today's month from anywhere.
  logic_->CurrentMonth();
  // today_ is still 24 December 2001, so strip 1 returns to 1 December.
  EXPECT_EQ(Current(0), (CivilDate{2001, 12, 1}));
}

TEST_F(MonthOverviewLogicTest, StripMovedByTheUserStaysInLine) {
  ShowMonthOf(2001, 8, 20);
  // A press on the last rows of strip 5 selects 2 September.
  strips_[4]->SetDate(2001, 9, 2);
  strips_[0]->NextWeek();
  logic_->NextMonth();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Current(i), (CivilDate{2001, 9, static_cast<uint8_t>(1 + 7 * i)}))
        << i;
  }
}

TEST_F(MonthOverviewLogicTest, UnreadableListStopsBeforeTheStripsMove) {
  ShowMonthOf(2001, 8, 20);
  std::filesystem::remove(folder_ / "velta.lst");
  // Both calls throw from the list read. The strips, the shown month and the last list all stay as
  // they were.
  EXPECT_THROW(logic_->NextMonth(), FileError);
  EXPECT_THROW(logic_->CurrentMonth(), FileError);
  EXPECT_EQ(Current(0), (CivilDate{2001, 8, 1}));
  EXPECT_EQ(logic_->ShownMonth(), 8);
  EXPECT_EQ(strips_[2]->SpecialDayList(), LineList{"6,5,Abe"});
}

TEST_F(MonthOverviewLogicTest, CreationAndBroadcastAndHolidayLaw) {
  strips_[0]->SetDate(1999, 11, 18);
  // Created takes its month from strip 1's day. November 1999 begins on a Monday, so strip 4 is on
  // the 22nd in a Monday-start week, and the list is loaded.
  logic_->Created();
  EXPECT_EQ(logic_->ShownMonth(), 11);
  EXPECT_EQ(Current(3), (CivilDate{1999, 11, 22}));
  EXPECT_EQ(strips_[3]->FirstDayOfWeek(), dowMon);
  EXPECT_EQ(strips_[3]->SpecialDayList(), LineList{"6,5,Abe"});

  logic_->CopyList({"11,3,Oda"});
  logic_->SetHolidayLaw(hlCurrent);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(strips_[i]->SpecialDayList(), LineList{"11,3,Oda"}) << i;
    EXPECT_EQ(strips_[i]->HolidayLaw(), hlCurrent) << i;
  }
  // NoteDay reads strip index 3's current day, which Created set to 22 November.
  EXPECT_EQ(logic_->NoteDay(3), (CivilDate{1999, 11, 22}));
}

}  // namespace
}  // namespace velta
