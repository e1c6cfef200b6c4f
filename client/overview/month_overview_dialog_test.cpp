/*
 * Drives the month overview window (TForm5) with Qt test input, against a list file written into a
 * temporary folder and a fake platform UI that records messages instead of showing them. The
 * fixture pins "today" on all five strips to 20 June 2001. Every expectation is therefore worked
 * out from June 2001, which begins on a Friday. The tests check the strips' names, sizes and days,
 * month steps across a year boundary, double-clicks that open a day's note, and how an unreadable
 * or missing list file is reported.
 */
#include "client/overview/month_overview_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <vector>

#include "calendar/julius.h"
#include "client/notes/detail_note_dialog.h"
#include "client/common/window_test_support.h"
#include "desktop/fake_platform_ui.h"
#include "schedule/cp932.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::SaveScreenshot;
using testing::TempFolder;
using testing::WriteBytes;

class MonthOverviewDialogTest : public ::testing::Test {
 protected:
  MonthOverviewDialogTest() {
    WriteBytes(folder_ / "velta.lst",
               EncodeCp932("6,5,阿部午前半休\r\n6,5,上田出張\r\n"
                           "6,12,伊藤年休\r\n6,29,小田出張\r\n"
                           "7,2,全員会議\r\n"));
    form_ = std::make_unique<TForm5>(folder_.path(), ui_);
    // TodayJulius is replaced on every strip, not just the first, because the current-month step
    // sends each strip to its own today. Showing the window runs that step.
    for (int i = 0; i < 5; ++i) {
      form_->Strip(i)->Logic().TodayJulius = [] {
        return DateToJulius(2001, 6, 20);
      };
    }
  }

  void Click(const char* button) {
    QTest::mouseClick(form_->findChild<QPushButton*>(button), Qt::LeftButton);
  }
  QString YearLabel() { return form_->findChild<QLabel*>("Label1")->text(); }
  CivilDate Current(int strip) {
    const TWeeklyCalendar& logic = form_->Strip(strip)->Logic();
    return {logic.Year(), logic.Month(), logic.Day()};
  }
  // Double-clicks row `row` of strip `strip`.
  void DoubleClickRow(int strip, int row) {
    WeeklyCalendarWidget* widget = form_->Strip(strip);
    // Treats the strip as seven equal rows split into 14 half-rows, so row r's middle is at
    // (2r+1)/14 of the height. Example: strip 1 is 135 pixels high, so row 4 gives y = 9*135/14 =
    // 86.
    const int y = (2 * row + 1) * widget->height() / 14;
    QTest::mouseDClick(widget, Qt::LeftButton, {}, QPoint(20, y));
  }

  TempFolder folder_;
  FakePlatformUi ui_;
  std::unique_ptr<TForm5> form_;
};

TEST_F(MonthOverviewDialogTest, ShowsTheCurrentMonthAndNavigates) {
  form_->show();
  EXPECT_EQ(form_->windowTitle(), "月予定一覧");
  const char* kNames[] = {"WeeklyCalendar5", "WeeklyCalendar1",
                          "WeeklyCalendar2", "WeeklyCalendar3",
                          "WeeklyCalendar4"};
  const QSize kSizes[] = {
      {687, 135}, {335, 137}, {335, 137}, {347, 137}, {347, 137}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(form_->Strip(i)->objectName(), kNames[i]);
    EXPECT_EQ(form_->Strip(i)->size(), kSizes[i]);
    // June 2001 begins on a Friday.
    EXPECT_EQ(form_->Strip(i)->Logic().FirstDayOfWeek(), dowFri);
    // Strip i sits on day 1+7i, so the strips show 1, 8, 15, 22 and 29 June.
    EXPECT_EQ(Current(i),
              (CivilDate{2001, 6, static_cast<uint8_t>(1 + 7 * i)}));
  }
  EXPECT_EQ(YearLabel(), "2001");
  SaveScreenshot(form_.get(), "month-overview.png");

  // Seven steps from June 2001 reach January 2002, and the year label follows.
  for (int i = 0; i < 7; ++i) Click("Button3");  // 次の月へ
  EXPECT_EQ(Current(0), (CivilDate{2002, 1, 1}));
  EXPECT_EQ(YearLabel(), "2002");
  Click("Button1");  // 前の月へ
  // One step back shows December 2001, where strip 5 (index 4) is on the 29th.
  EXPECT_EQ(Current(4), (CivilDate{2001, 12, 29}));
  EXPECT_EQ(YearLabel(), "2001");
  // Returns to June 2001 because this step uses the pinned today, not the month shown.
  Click("Button2");  // 当月へ
  EXPECT_EQ(Current(0), (CivilDate{2001, 6, 1}));

  // The broadcast's copy reaches every strip.
  form_->CopyList({"6,1,New"});
  // Strip index 3 stands in for all five, since they share one list object.
  EXPECT_EQ(form_->Strip(3)->Logic().SpecialDayList(), LineList{"6,1,New"});

  Click("Button4");  // 閉じる
  EXPECT_FALSE(form_->isVisible());
  // The fake UI recorded no message during the whole session, errors included.
  EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(MonthOverviewDialogTest, DoubleClickOpensTheNoteOfTheDay) {
  std::vector<CivilDate> opened;
  // The callback moves the overview on a month while it runs. The expectations below show June
  // 2001 again afterwards, so the second double-click still finds 29 June in row 0 of strip 5.
  form_->OnOpenNote = [&](int year, int month, int day) {
    opened.push_back(
        {year, static_cast<uint8_t>(month), static_cast<uint8_t>(day)});
    // Another month is on show when the note closes.
    form_->NextMonth();
  };
  form_->show();
  DoubleClickRow(0, 4);  // Friday 1 June is row 0, so 5 June is row 4
  DoubleClickRow(4, 3);  // 29 June is row 0, so 2 July is row 3
  EXPECT_EQ(opened, (std::vector<CivilDate>{{2001, 6, 5}, {2001, 7, 2}}));
  // Back on the current month, with the strips in line.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Current(i),
              (CivilDate{2001, 6, static_cast<uint8_t>(1 + 7 * i)}));
  }
}

TEST_F(MonthOverviewDialogTest, NoteWindowShowsTheClickedDaysNote) {
  std::filesystem::create_directory(folder_ / "dat");
  // The note for 5 June is read from dat/2001_6_5.dat. It is CP932 text, like the list.
  WriteBytes(folder_ / "dat" / "2001_6_5.dat", EncodeCp932("午後から外出\r\n"));
  TForm6 note(folder_.path(), ui_);
  QString shown;
  form_->OnOpenNote = [&](int year, int month, int day) {
    // Runs inside the note's modal loop.
    QTimer::singleShot(0, &note, [&] {
      testing::StepUntil([&] { return note.isVisible(); });
      shown = note.findChild<QPlainTextEdit*>("Memo1")->toPlainText();
      note.CloseAndSave();
    });
    note.OpenForDate(year, month, day);
  };
  form_->show();
  DoubleClickRow(0, 4);
  EXPECT_EQ(shown, "午後から外出");
  EXPECT_FALSE(note.isVisible());
  EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(MonthOverviewDialogTest, UnreadableListIsShownAndNothingMoves) {
  form_->show();
  // The list is removed after the window has opened, so the next step's read fails. That step must
  // show one error naming the file and leave June 2001 in place.
  std::filesystem::remove(folder_ / "velta.lst");
  Click("Button3");
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_EQ(ui_.shown[0].icon, MessageIcon::kError);
  EXPECT_TRUE(ui_.shown[0].text.contains("velta.lst"));
  EXPECT_EQ(Current(0), (CivilDate{2001, 6, 1}));
  EXPECT_EQ(YearLabel(), "2001");
}

TEST_F(MonthOverviewDialogTest, MissingListAtStartIsReportedWhenOpened) {
  // Building the form without a list reports nothing. The error appears only when show runs the
  // load.
  std::filesystem::remove(folder_ / "velta.lst");
  TForm5 overview(folder_.path(), ui_);
  EXPECT_TRUE(ui_.shown.empty());
  overview.show();
  ASSERT_EQ(ui_.shown.size(), 1u);
  EXPECT_TRUE(ui_.shown[0].text.contains("velta.lst"));
}

}  // namespace
}  // namespace velta
