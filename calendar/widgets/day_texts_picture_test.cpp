// Pictures of the readability aids: a day view with five entries, a cut
// week strip, the note mark and a day's tooltip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QToolTip>
#include <functional>

#include "calendar/cp932_for_test.h"
#include "calendar/day_texts.h"
#include "calendar/widgets/calendar_qt.h"
#include "calendar/widgets/calendar_widget.h"

namespace velta {
namespace {

using testing::SjisLines;

constexpr int32_t k20260925 = 2461309;  // Friday

class DayTextsPictureTest : public ::testing::Test {
 protected:
  // Runs once before the suite: both spellings of the face are pointed at installed CJK families,
  // and clearing them first leaves exactly these two substitutes. The Japanese default locale is
  // set for the date heading that the tooltip test checks.
  static void SetUpTestSuite() {
    for (const char* face : {"ＭＳ Ｐゴシック", "MS PGothic"}) {
      QFont::removeSubstitutions(face);
      QFont::insertSubstitutions(face, {"IPAPGothic", "Noto Sans CJK JP"});
    }
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  }

  static void SetUp(TCustomCalendarEx& calendar) {
    calendar.Fonts().SetFace("ＭＳ Ｐゴシック", -12, -13);
    calendar.SetHolidayLaw(hlCurrent);
    // Five entries fall on the selected day and three on the day before; the third of each is long
    // enough to need cutting.
    calendar.SetSpecialDayList(SjisLines(
        {"9,25,渡辺年休", "9,25,小林午前半休",
         "9,25,高橋外出(14時戻り、直帰の場合は携帯へ連絡)", "9,25,伊藤出張",
         "9,25,中村在宅勤務", "9,24,高橋年休", "9,24,伊藤午後半休",
         "9,24,中村出張(大阪支店・名古屋営業所)"}));
    // Only the selected day and the day before have notes, so any other cell must show no mark.
    calendar.HasDayNote = [](int32_t julius) {
      return julius == k20260925 || julius == k20260925 - 1;
    };
    calendar.SetJuliusDay(k20260925);
  }

  static void Save(const QImage& image, const char* name) {
    const QString path = QString(VELTA_PICTURE_DIR) + "/" + name;
    EXPECT_TRUE(image.save(path)) << path.toStdString();
  }

  // Counts pixels of `rect` that pass `test`, with right and bottom excluded as for TRect; the
  // rect must lie inside the image, and an empty one gives 0.
  static int Count(const QImage& image, const TRect& rect,
                   const std::function<bool(QColor)>& test) {
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        if (test(image.pixelColor(x, y))) ++count;
      }
    }
    return count;
  }
};

// Dark ink has all three channels below 90. Orange, the note mark's colour, needs strong red,
// middling green and little blue: for example (230, 130, 20) passes.
bool Dark(QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }
bool Orange(QColor c) {
  return c.red() > 200 && c.green() > 100 && c.green() < 160 && c.blue() < 60;
}

TEST_F(DayTextsPictureTest, DayViewShowsEveryEntryOnALine) {
  DailyCalendarWidget widget;
  TDailyCalendar& day = widget.Logic();
  SetUp(day);
  widget.resize(400, 300);
  widget.show();
  const QImage image = widget.grab().toImage();
  Save(image, "day-view-five.png");

  const TDayTextLayout layout = day.TextLayout();
  // There is one layout line per entry, so five here; ASSERT stops the test before the loop can
  // misread a short list.
  ASSERT_EQ(layout.lines.size(), 5u);
  for (const TRect& line : layout.lines) {
    // More than 20 dark pixels means some text was actually drawn on that line.
    EXPECT_GT(Count(image, line, Dark), 20);
  }
  // The long third entry is cut before the right margin, and the lines
  // stay clear of each other's neighbours: nothing at the right edge.
  EXPECT_EQ(Count(image, {396, layout.lines.front().top, 400, 300}, Dark), 0);
  // The mark is drawn for the whole view because the selected day has a note.
  EXPECT_GT(Count(image, NoteMarkRect({0, 0, 400, 300}), Orange), 10);
}

TEST_F(DayTextsPictureTest, WeekStripCutsLongDays) {
  WeeklyCalendarWidget widget;
  SetUp(widget.Logic());
  widget.resize(260, 210);
  widget.show();
  const QImage image = widget.grab().toImage();
  Save(image, "week-strip-cut.png");
  const TRect thursday = widget.Logic().RowRect(4);
  // The text of Thursday stops before the note mark in its corner.
  const TRect mark = NoteMarkRect(thursday);
  EXPECT_GT(Count(image, mark, Orange), 10);
  // Any pixel with little blue that is not orange counts as ink here. From the mark's left edge to
  // the widget's right edge, within Thursday's row below its top line, there must be none.
  EXPECT_EQ(Count(image, {mark.left, thursday.top + 1, 260, thursday.bottom},
                  [](QColor c) { return c.blue() < 90 && !Orange(c); }),
            0);
}

TEST_F(DayTextsPictureTest, TooltipListsTheDay) {
  MonthlyCalendarWidget widget;
  SetUp(widget.Logic());
  widget.resize(350, 250);
  widget.show();
  // The window must be exposed before its grab and mapToGlobal give real positions.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  // Thursday 24th: row 4, column 4 of September 2026; it has a note.
  const TRect cell = widget.Logic().CellRect(4, 4);
  const QImage grid = widget.grab().toImage();
  Save(grid, "month-note-marks.png");
  EXPECT_GT(Count(grid, NoteMarkRect(cell), Orange), 10);
  // The cell above the noted day must carry no mark.
  EXPECT_EQ(Count(grid, NoteMarkRect(widget.Logic().CellRect(3, 4)), Orange),
            0);
  // Integer midpoint of the cell, well inside it, where the widget finds the day.
  const QPoint at((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
  // The help event is delivered directly, as if the mouse had rested at `at`.
  QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
  QApplication::sendEvent(&widget, &help);
  QLabel* tip = nullptr;
  // The tooltip is a top-level widget of class QTipLabel, found by class name; qWaitFor keeps
  // processing events until it shows or the wait times out.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->inherits("QTipLabel") && top->isVisible()) {
        tip = qobject_cast<QLabel*>(top);
      }
    }
    return tip != nullptr;
  }));
  const QStringList lines = tip->text().split('\n');
  // Five lines: the date heading, the day's three entries, and the note line.
  ASSERT_EQ(lines.size(), 5);
  EXPECT_TRUE(lines[0].startsWith("2026年9月24日 (木)"));
  EXPECT_EQ(lines[1], "高橋年休");
  EXPECT_EQ(lines[3], "中村出張(大阪支店・名古屋営業所)");
  EXPECT_EQ(lines[4], "(詳細メモあり)");
  Save(tip->grab().toImage(), "tooltip.png");

  // Over the header row there is no day and no tooltip.
  QHelpEvent header(QEvent::ToolTip, QPoint(5, 5),
                    widget.mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(&widget, &header);
  // The tooltip is gone once the header has been hovered, since no day lies there.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}

}  // namespace
}  // namespace velta
