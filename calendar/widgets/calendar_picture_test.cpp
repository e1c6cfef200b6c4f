// Renders each view offscreen for a fixed day with schedule lines and
// holidays, checks the pixels that carry meaning and saves the pictures.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <functional>
#include <string>

#include "calendar/cp932_for_test.h"
#include "calendar/widgets/calendar_qt.h"
#include "calendar/widgets/calendar_widget.h"
#include "calendar/widgets/font_family.h"

namespace velta {
namespace {

using testing::Sjis;
using testing::SjisLines;

constexpr int32_t k19981118 = 2451136;  // Wednesday

class CalendarPictureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    for (const char* face : {"ＭＳ Ｐゴシック", "MS PGothic"}) {
      QFont::removeSubstitutions(face);
      QFont::insertSubstitutions(face, {"IPAPGothic", "Noto Sans CJK JP"});
    }
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  }

  // The client's layout: face, lists and the fixed day.
  static void SetUp(TCustomCalendarEx& calendar, const LineList& holidays) {
    calendar.Fonts().SetFace("ＭＳ Ｐゴシック", -12, -13);
    calendar.SetHolidayList(holidays);
    calendar.SetSpecialDayList(
        SjisLines({"11,18,山田出張", "11,18,佐藤休み", "11,20,鈴木午前半休",
                   "11,25,田中年休", "11,3,山田 会議"}));
    calendar.SetJuliusDay(k19981118);
  }

  static LineList MonthHolidays() {
    return SjisLines(
        {"1,1,元旦", "1999,1,1,15,成人の日", "2000,2,1,2,2,成人の日",
         "2,11,建国の日", "4,29,みどりの日", "5,3,憲法記念日", "5,4,国民の休日",
         "5,5,こどもの日", "7,20,海の日", "9,15,敬老の日",
         "1999,1,10,10,体育の日", "2000,2,10,2,2,体育の日", "11,3,文化の日",
         "11,23,勤労感謝の日", "12,23,天皇誕生日"});
  }

  static void Save(const QImage& image, const char* name) {
    const QString path = QString(VELTA_PICTURE_DIR) + "/" + name;
    EXPECT_TRUE(image.save(path)) << path.toStdString();
  }

  // Pixels of `rect` in `image` that satisfy `test`.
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

bool Reddish(QColor c) {
  return c.red() > 180 && c.green() < 100 && c.blue() < 100;
}
bool Greenish(QColor c) {
  return c.green() > 90 && c.red() < 60 && c.blue() < 60;
}
bool Bluish(QColor c) {
  return c.blue() > 180 && c.red() < 100 && c.green() < 100;
}
bool Dark(QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }

TEST_F(CalendarPictureTest, MonthGrid) {
  MonthlyCalendarWidget widget;
  TMonthlyCalendar& month = widget.Logic();
  SetUp(month, MonthHolidays());
  month.SetShowNeighbor(true);
  month.SetNeighborJump(true);
  month.SetNeighborColor(0xAEAEAE);
  widget.resize(350, 250);
  widget.show();
  const QImage image = widget.grab().toImage();
  ASSERT_EQ(image.size(), QSize(350, 250));
  EXPECT_EQ(image, widget.Bitmap().convertToFormat(image.format()));
  Save(image, "month-view.png");

  const QColor base = ToQColor(clWindow, widget.palette());
  // November 1998 starts on a Sunday: row 1 is October 25-31.
  const TRect current = month.CellRect(3, 4);
  ASSERT_EQ(month.CellDay(3, 4), k19981118);
  // 11/18 has entries: a green block with the digits in the window colour.
  const QColor green(0, 0x80, 0);
  EXPECT_EQ(image.pixelColor(current.left + 1, current.top + 1), green);
  EXPECT_EQ(image.pixelColor(current.right - 1, current.bottom - 1), green);
  // Glyph pixels blend towards the window colour (white by default).
  ASSERT_GT(base.lightness(), 200);
  EXPECT_GT(Count(image, current,
                  [](QColor c) { return c.red() > 180 && c.blue() > 180; }),
            10);

  const TRect sunday = month.CellRect(0, 4);  // 11/15
  EXPECT_GT(Count(image, sunday, Reddish), 5);
  const TRect special = month.CellRect(5, 4);  // 11/20
  EXPECT_GT(Count(image, special, Greenish), 5);
  EXPECT_EQ(Count(image, special, Dark), 0);
  const TRect saturday = month.CellRect(6, 3);  // 11/14
  EXPECT_GT(Count(image, saturday, Bluish), 5);
  const TRect holiday = month.CellRect(1, 5);  // 11/23 勤労感謝の日
  EXPECT_GT(Count(image, holiday, Reddish), 5);

  // A neighbour weekday is drawn in grey only: never darker than the mask.
  const TRect neighbour = month.CellRect(2, 1);  // 10/27
  EXPECT_GT(Count(image, neighbour, [&](QColor c) { return c != base; }), 5);
  EXPECT_EQ(Count(image, neighbour,
                  [](QColor c) {
                    return c.red() < 0xA0 || c.green() < 0xA0 ||
                           c.blue() < 0xA0;
                  }),
            0);

  // The header is navy with the weekday names in white: the strokes of a
  // small hinted glyph are a pixel wide, mostly light rather than pure white.
  const TRect header = month.CellRect(2, 0);
  EXPECT_EQ(image.pixelColor(header.left + 1, header.top + 1),
            QColor(0, 0, 0x80));
  EXPECT_GT(Count(image, header,
                  [](QColor c) { return c.red() > 128 && c.blue() > 128; }),
            10);
}

TEST_F(CalendarPictureTest, MonthGridWithRokuyo) {
  MonthlyCalendarWidget widget;
  TMonthlyCalendar& month = widget.Logic();
  SetUp(month, MonthHolidays());
  month.SetShowRokuyo(true);
  widget.resize(350, 250);
  widget.show();
  const QImage image = widget.Bitmap();
  Save(image, "month-view-rokuyo.png");

  // The current day's strip is part of its block; a plain day's strip holds
  // dark rokuyo glyphs under its number.
  const TRect current = month.CellRect(3, 4);
  const TRect strip{current.left, current.bottom - 13, current.right,
                    current.bottom};
  EXPECT_EQ(Count(image, strip, Dark), 0);
  EXPECT_GT(Count(image, strip, Greenish), 100);
  const TRect plain = month.CellRect(4, 4);  // 11/19
  EXPECT_GT(
      Count(image, {plain.left, plain.bottom - 13, plain.right, plain.bottom},
            Dark),
      10);
}

TEST_F(CalendarPictureTest, WeekStrip) {
  WeeklyCalendarWidget widget;
  TWeeklyCalendar& week = widget.Logic();
  SetUp(week, MonthHolidays());
  widget.resize(700, 200);
  widget.show();
  const QImage image = widget.grab().toImage();
  Save(image, "week-strip.png");

  const QColor tooltip = ToQColor(clInfoBk, widget.palette());
  const QColor border = ToQColor(clInfoText, widget.palette());
  const TRect current = week.RowRect(3);
  // 11/18 has entries: the row is a green block, the label in Color.
  EXPECT_EQ(image.pixelColor(current.right - 1, current.top + 1),
            QColor(0, 0x80, 0));
  EXPECT_GT(Count(image, current,
                  [&](QColor c) { return c.red() > 200 && c.blue() > 150; }),
            50);
  EXPECT_GT(Count(image, week.RowRect(0), Reddish), 5);   // Sunday 11/15
  EXPECT_GT(Count(image, week.RowRect(5), Greenish), 5);  // 11/20 entry
  EXPECT_GT(Count(image, week.RowRect(6), Bluish), 5);    // Saturday
  const TRect plain = week.RowRect(1);
  EXPECT_EQ(image.pixelColor(plain.right - 1, plain.top + 3), tooltip);
  EXPECT_EQ(image.pixelColor(650, plain.bottom), border);
  // The entries of the current day are drawn past the date part.
  EXPECT_GT(Count(image, {120, current.top, 250, current.bottom},
                  [&](QColor c) { return c != QColor(0, 0x80, 0); }),
            20);
}

TEST_F(CalendarPictureTest, DayView) {
  DailyCalendarWidget widget;
  TDailyCalendar& day = widget.Logic();
  SetUp(day, MonthHolidays());
  widget.resize(300, 250);
  widget.show();
  const QImage image = widget.grab().toImage();
  Save(image, "day-view.png");

  EXPECT_GT(Count(image, day.NumberRect(), Greenish), 200);
  EXPECT_GT(Count(image, day.TitleRect(), Dark), 20);
  EXPECT_GT(Count(image, day.TextRect(), Dark), 20);

  // A Sunday holiday without entries: the number in the holiday colour and
  // an empty bottom band once the texts are gone.
  day.SetSpecialDayList({});
  day.SetHolidayList({});
  day.SetDate(1998, 11, 22);
  const QImage sunday = widget.Bitmap();
  EXPECT_GT(Count(sunday, day.NumberRect(), Reddish), 200);
  const QColor base = ToQColor(clWindow, widget.palette());
  EXPECT_EQ(Count(sunday, day.TextRect(), [&](QColor c) { return c != base; }),
            0);
}

TEST(CalendarQt, ColoursAndListTexts) {
  QPalette palette;
  palette.setColor(QPalette::Base, QColor(1, 2, 3));
  palette.setColor(QPalette::ToolTipBase, QColor(4, 5, 6));
  palette.setColor(QPalette::ToolTipText, QColor(7, 8, 9));
  EXPECT_EQ(ToQColor(clRed, palette), QColor(255, 0, 0));
  EXPECT_EQ(ToQColor(0x123456, palette), QColor(0x56, 0x34, 0x12));
  EXPECT_EQ(ToQColor(clWindow, palette), QColor(1, 2, 3));
  EXPECT_EQ(ToQColor(clInfoBk, palette), QColor(4, 5, 6));
  EXPECT_EQ(ToQColor(clInfoText, palette), QColor(7, 8, 9));
  EXPECT_EQ(OrColors(QColor(0, 0, 255), QColor(0xAE, 0xAE, 0xAE)),
            QColor(0xAE, 0xAE, 0xFF));

  EXPECT_EQ(DecodeCp932("\x81\x60"), QString(QChar(0xFF5E)));  // ～
  EXPECT_EQ(DecodeCp932(Sjis("山田出張,元旦")), QString("山田出張,元旦"));
}

TEST(CalendarQt, PositiveHeightsAreCharacterCells) {
  TCalExFont font;
  font.name = "ＭＳ Ｐゴシック";
  for (int cell : {32, 175}) {
    const QFont qfont = ToQFont(font, cell);
    EXPECT_NEAR(QFontMetrics(qfont).height(), cell, cell / 10 + 1) << cell;
  }
  font.height = -12;
  EXPECT_EQ(ToQFont(font).pixelSize(), 12);
}

// A face that is not installed is named by the installed substitute Qt
// would draw it with, and draws the same pixels under that name.
TEST(CalendarQt, FacesAreNamedByTheInstalledFamily) {
  const QStringList japanese = QFontDatabase::families(QFontDatabase::Japanese);
  if (japanese.isEmpty()) GTEST_SKIP() << "no Japanese font is installed";
  const QString installed = japanese.first();
  const QString missing = "velta test face";
  QFont::insertSubstitutions(missing, {"velta absent family", installed});
  // Family names are compared without case, as Qt does.
  const auto same = [](const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
  };
  EXPECT_TRUE(same(InstalledFamily(missing), installed));
  EXPECT_TRUE(same(InstalledFamily(missing), installed));  // the kept answer
  EXPECT_TRUE(same(InstalledFamily(installed), installed));
  EXPECT_TRUE(same(InstalledFamily("velta absent family"),
                   "velta absent family"));

  TCalExFont face;
  face.name = missing.toStdString();
  face.height = -20;
  const auto draw = [](const QFont& font) {
    QImage image(360, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.drawText(4, 28, QString("2026年12月13日 佐藤出張（大阪）ｶﾅ"));
    return image;
  };
  QFont by_name = ToQFont(face);
  by_name.setFamily(missing);
  const QImage expected = draw(by_name);
  EXPECT_EQ(draw(ToQFont(face)), expected);
  EXPECT_NE(expected, draw(QFont(installed, 30)));  // the picture tells fonts apart
  QFont::removeSubstitutions(missing);
}

}  // namespace
}  // namespace velta
