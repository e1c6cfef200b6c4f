// Input and painting of the calendar widgets, driven with QTest.
#include "calendar/widgets/calendar_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "calendar/widgets/draw_list_painter.h"

namespace velta {
namespace {

// Julian day number of 1998-11-18, the day most tests start from; k19981118 + 7 is the following
// Wednesday.
constexpr int32_t k19981118 = 2451136;  // Wednesday
// Sends a key to the application's focus widget.
QWidget* const kFocused = nullptr;

// Processes events until `done` holds or two seconds pass.
bool StepUntil(const std::function<bool()>& done) {
  // Events are processed in 20 ms slices so that focus and close events arriving later still get
  // delivered. The condition is checked once more after the loop, so one met right at the deadline
  // still counts.
  QDeadlineTimer deadline(2000);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return done();
}

// Records every date the logic reports through OnDayChange and replaces any earlier handler. The
// lambda captures this, so the log must outlive the key presses it watches.
struct DayLog {
  explicit DayLog(CalendarWidget& widget) {
    widget.Calendar().OnDayChange = [this](int32_t y, uint8_t m, uint8_t d) {
      days.push_back(CivilDate{y, m, d});
    };
  }
  std::vector<CivilDate> days;
};

// Trace from 2001-01-31: PageDown gives 02-28 (clipped to February), Right 03-01, Down a week
// later 03-08, Up 03-01, Left 02-28, and PageUp 01-28, because the day stays clipped.
TEST(CalendarWidget, MonthKeysMoveTheDayAndRaiseOneChangeEach) {
  MonthlyCalendarWidget widget;
  widget.Logic().SetJuliusDay(DateToJulius(2001, 1, 31));
  widget.resize(350, 250);
  DayLog log(widget);
  QTest::keyClick(&widget, Qt::Key_PageDown);
  QTest::keyClick(&widget, Qt::Key_Right);
  QTest::keyClick(&widget, Qt::Key_Down);
  QTest::keyClick(&widget, Qt::Key_Up);
  QTest::keyClick(&widget, Qt::Key_Left);
  QTest::keyClick(&widget, Qt::Key_PageUp);
  const std::vector<CivilDate> expected = {{2001, 2, 28}, {2001, 3, 1},
                                           {2001, 3, 8},  {2001, 3, 1},
                                           {2001, 2, 28}, {2001, 1, 28}};
  EXPECT_EQ(log.days, expected);
}

// In the week strip PageDown moves a week and Up one day back, while Right is no strip key. In the
// day view Down moves one day.
TEST(CalendarWidget, WeekAndDayKeys) {
  WeeklyCalendarWidget week;
  week.Logic().SetJuliusDay(k19981118);
  QTest::keyClick(&week, Qt::Key_PageDown);
  EXPECT_EQ(week.Logic().JuliusDay(), k19981118 + 7);
  QTest::keyClick(&week, Qt::Key_Up);
  EXPECT_EQ(week.Logic().JuliusDay(), k19981118 + 6);
  QTest::keyClick(&week, Qt::Key_Right);  // not a week-strip key
  EXPECT_EQ(week.Logic().JuliusDay(), k19981118 + 6);

  DailyCalendarWidget day;
  day.Logic().SetJuliusDay(k19981118);
  QTest::keyClick(&day, Qt::Key_Down);
  EXPECT_EQ(day.Logic().JuliusDay(), k19981118 + 1);
}

// Escape and A carry text and reach OnKeyPress as 0x1B and 'a'. Right carries none, so the handler
// never sees it.
TEST(CalendarWidget, CharacterKeysReachOnKeyPress) {
  MonthlyCalendarWidget widget;
  std::vector<char32_t> keys;
  widget.OnKeyPress = [&](char32_t& key) { keys.push_back(key); };
  QTest::keyClick(&widget, Qt::Key_Escape);
  QTest::keyClick(&widget, Qt::Key_A);
  QTest::keyClick(&widget, Qt::Key_Right);  // no character
  EXPECT_EQ(keys, (std::vector<char32_t>{0x1B, U'a'}));
}

TEST(CalendarWidget, PressesAndDoubleClicks) {
  MonthlyCalendarWidget month;
  month.Logic().SetJuliusDay(k19981118);
  month.resize(350, 250);
  int double_clicks = 0;
  month.OnDblClick = [&] { ++double_clicks; };
  month.show();
  // November 1998: seven rows of 35 pixels; 11/26 is row 5, column 4.
  const TRect cell = month.Logic().CellRect(4, 5);
  const QPoint centre((cell.left + cell.right) / 2,
                      (cell.top + cell.bottom) / 2);
  QTest::mouseClick(&month, Qt::LeftButton, {}, centre);
  EXPECT_EQ(JuliusToDate(month.Logic().JuliusDay()), (CivilDate{1998, 11, 26}));
  EXPECT_EQ(double_clicks, 0);

  // A double-click is also a press, but at y = 10 it lands on the header, so only the double-click
  // counter changes.
  QTest::mouseDClick(&month, Qt::LeftButton, {}, QPoint(centre.x(), 10));
  EXPECT_EQ(double_clicks, 1);  // on the header: no move
  EXPECT_EQ(JuliusToDate(month.Logic().JuliusDay()), (CivilDate{1998, 11, 26}));

  // A right-button press selects too (on the last row, a December day,
  // with NeighborJump off: nothing).
  QTest::mouseClick(&month, Qt::RightButton, {}, QPoint(345, 245));
  EXPECT_EQ(JuliusToDate(month.Logic().JuliusDay()), (CivilDate{1998, 11, 26}));

  WeeklyCalendarWidget week;
  week.Logic().SetJuliusDay(k19981118);
  week.resize(300, 140);
  week.show();
  week.OnDblClick = [&] { ++double_clicks; };
  // At y = 130 in a 140-pixel strip the press lands on the Saturday row, three days after
  // Wednesday. The double-click then raises the shared counter to 2.
  QTest::mouseDClick(&week, Qt::LeftButton, {}, QPoint(20, 130));
  EXPECT_EQ(week.Logic().JuliusDay(), k19981118 + 3);  // Saturday row
  EXPECT_EQ(double_clicks, 2);
}

// From 1582-09-10, PageDown would reach a nonexistent day. The exception goes to OnError while the
// day and the bitmap stay as they were.
TEST(CalendarWidget, ErrorsInHandlersGoToOnErrorAndTheViewStays) {
  MonthlyCalendarWidget widget;
  widget.Logic().SetDate(1582, 9, 10);
  widget.resize(350, 250);
  widget.show();
  ASSERT_FALSE(widget.Bitmap().isNull());
  const QImage before = widget.Bitmap();
  std::vector<std::string> errors;
  widget.OnError = [&](const std::exception& e) { errors.push_back(e.what()); };
  QTest::keyClick(&widget, Qt::Key_PageDown);  // 1582-10-10 does not exist
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], kNonexistentReformDaysMessage);
  EXPECT_EQ(JuliusToDate(widget.Logic().JuliusDay()), (CivilDate{1582, 9, 10}));
  EXPECT_EQ(widget.Bitmap(), before);

  // An exception from a day-change handler is caught at the widget too.
  widget.Logic().OnDayChange = [](int32_t, uint8_t, uint8_t) {
    throw std::runtime_error("handler failed");
  };
  QTest::keyClick(&widget, Qt::Key_Right);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1], "handler failed");
}

// After the resize both the bitmap and the logic's client height follow, and grab() proves the
// widget shows exactly the bitmap. A new special-day line must change the image.
TEST(CalendarWidget, ResizeRecreatesTheBitmapAndListChangesRedraw) {
  WeeklyCalendarWidget widget;
  widget.Logic().SetJuliusDay(k19981118);
  widget.resize(300, 140);
  widget.show();
  EXPECT_EQ(widget.Bitmap().size(), QSize(300, 140));
  widget.resize(420, 210);
  EXPECT_EQ(widget.Bitmap().size(), QSize(420, 210));
  EXPECT_EQ(widget.Logic().ClientHeight(), 210);
  EXPECT_EQ(widget.grab().toImage(),
            widget.Bitmap().convertToFormat(QImage::Format_RGB32));

  const QImage before = widget.Bitmap();
  widget.Logic().AppendSpecialDayLine("11,16,x");
  EXPECT_NE(widget.Bitmap(), before);
}

// A week strip with Japanese entries on the fixed day, laid out at `size`.
void FillWeek(WeeklyCalendarWidget& week, QSize size) {
  // Entries on 11/18 and 11/19, partly Japanese, give the strip text to lay out in a Japanese
  // font.
  week.Logic().Fonts().SetFace("IPAPGothic", -12, -13);
  week.Logic().SetJuliusDay(k19981118);
  week.Logic().SetSpecialDayList(
      {"11,18,\x8e\x52\x93\x63\x8f\x6f\x92\xa3",  // 山田出張
       "11,19,\x8d\xb2\x93\xa1\x94\x4e\x8b\x78",  // 佐藤年休
       "11,19,Suzuki"});
  week.resize(size);
}

// The same view painted on the window thread.
QImage PaintedHere(QSize size, const std::function<void(TWeeklyCalendar&)>&
                                   change = nullptr) {
  // A fresh widget rendered without a worker serves as the reference picture for the painted-ahead
  // tests.
  WeeklyCalendarWidget week;
  FillWeek(week, size);
  if (change) change(week.Logic());
  week.show();
  return week.Bitmap().copy();
}

// With no change between PaintAhead and show(), the first Bitmap() call takes the worker's picture
// unchanged. It equals the one painted here and counts as shown once.
TEST(CalendarWidget, APicturePaintedAheadIsTheOneShown) {
  PictureWorker worker;
  WeeklyCalendarWidget week;
  FillWeek(week, QSize(420, 210));
  week.PaintAhead(worker);
  week.show();
  EXPECT_EQ(week.Bitmap(), PaintedHere(QSize(420, 210)));
  EXPECT_EQ(week.AheadPicturesShown(), 1);
  EXPECT_EQ(week.grab().toImage(),
            week.Bitmap().convertToFormat(QImage::Format_RGB32));
}

// A change or a new size after the picture was asked for wins over it.
TEST(CalendarWidget, AChangeAfterPaintingAheadIsShown) {
  const auto add = [](TWeeklyCalendar& logic) {
    logic.AppendSpecialDayLine("11,20,Tanaka");
  };
  {
    PictureWorker worker;
    WeeklyCalendarWidget week;
    FillWeek(week, QSize(420, 210));
    // The added line causes a Redraw after the picture was asked for, so Render paints over it and
    // the shown count stays 0.
    week.PaintAhead(worker);
    add(week.Logic());
    week.show();
    EXPECT_EQ(week.Bitmap(), PaintedHere(QSize(420, 210), add));
    EXPECT_EQ(week.AheadPicturesShown(), 0);
  }
  {
    PictureWorker worker;
    WeeklyCalendarWidget week;
    FillWeek(week, QSize(420, 210));
    week.PaintAhead(worker);
    // A resize between PaintAhead and show() makes FitBitmap replace the picture with a blank
    // 360x180 image before the list is painted.
    week.resize(360, 180);
    week.show();
    EXPECT_EQ(week.Bitmap().size(), QSize(360, 180));
    EXPECT_EQ(week.Bitmap(), PaintedHere(QSize(360, 180)));
    EXPECT_EQ(week.AheadPicturesShown(), 0);
  }
}

// Five posted jobs run in posting order on one thread that is not the test's. The third throws,
// yet the two after it still run.
TEST(PictureWorker, RunsWorkInOrderOnOneOtherThreadAndFinishesItBeforeGoing) {
  std::vector<int> done;
  std::vector<std::thread::id> threads;
  {
    PictureWorker worker;
    for (int i = 0; i < 5; ++i) {
      worker.Post([&, i] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        done.push_back(i);
        threads.push_back(std::this_thread::get_id());
        // Work that throws ends neither the thread nor the program.
        if (i == 2) throw std::runtime_error("failed");
      });
    }
  }
  // The vectors are read only after the worker's block has ended, and all five entries are
  // expected to be there.
  EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
  ASSERT_EQ(threads.size(), 5u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_EQ(std::count(threads.begin(), threads.end(), threads[0]), 5);
}

// The OK button starts as default and focused. Tab moves focus into the view; Down and PageDown
// add 1 and 7 days, 8 in all, with focus and the dialog kept. Escape, which the view does not
// consume, closes the dialog.
TEST(CalendarWidget, ArrowKeysReachTheViewInsideADialog) {
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* button = new QPushButton("OK", &dialog);
  auto* week = new WeeklyCalendarWidget(&dialog);
  layout->addWidget(button);
  layout->addWidget(week);
  button->setDefault(true);
  week->Logic().SetJuliusDay(k19981118);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  button->setFocus();
  QTest::keyClick(kFocused, Qt::Key_Tab);  // tab into the view
  ASSERT_TRUE(StepUntil([&] { return week->hasFocus(); }));

  QTest::keyClick(kFocused, Qt::Key_Down);
  QTest::keyClick(kFocused, Qt::Key_PageDown);
  EXPECT_EQ(week->Logic().JuliusDay(), k19981118 + 8);
  EXPECT_TRUE(week->hasFocus());
  EXPECT_TRUE(dialog.isVisible());

  // A key the view leaves alone goes on to the dialog: Escape closes it.
  QTest::keyClick(kFocused, Qt::Key_Escape);
  EXPECT_TRUE(StepUntil([&] { return !dialog.isVisible(); }));
}

}  // namespace
}  // namespace velta

namespace velta {
namespace {

// A long day text is elided from a prefix; the result is the one of
// eliding the whole text, for Latin, Japanese, surrogate pairs and widths
// from none to wider than the text.
TEST(ElidedLabel, CutsLongTextsAsEliding) {
  QFont gothic("IPAPGothic");
  gothic.setPixelSize(12);
  const QString japanese = QString::fromUtf8("山田出張（大阪）,");
  const QString mixed = QString::fromUtf8("Abe会議 9:00～12:00,𠮷野,");
  const QString kana = QString::fromUtf8("ﾀﾅｶ出張（大阪） ,\"ﾔﾏﾀﾞ\" 来客,");
  // Two fonts, four text units, four repeat counts and six widths make 192 cases. Each compares
  // ElidedLabel with QFontMetrics::elidedText eliding the whole text on the right.
  for (const QFont& font : {QFont(), gothic}) {
    const QFontMetrics metrics(font);
    for (const QString& unit : {japanese, mixed, kana, QString("x")}) {
      for (int repeats : {1, 5, 40, 400}) {
        const QString text = unit.repeated(repeats);
        for (int width : {0, 7, 60, 300, 800, 1600}) {
          EXPECT_EQ(ElidedLabel(metrics, text, width),
                    metrics.elidedText(text, Qt::ElideRight, width))
              << text.left(20).toStdString() << " x" << repeats << " in "
              << width;
        }
      }
    }
  }
}

}  // namespace
}  // namespace velta
