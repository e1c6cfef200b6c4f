// The main window as a new user sees it: September 2026 in an office of ten,
// with the holiday week of 9/21 to 9/23. Saved as main-window.png when
// VELTA_SCREENSHOT_DIR is set.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>

#include "calendar/old_calendar.h"
#include "client/common/field_text.h"
#include "client/main_window/main_window.h"
#include "client/settings/memory_settings_store.h"
#include "client/common/window_test_support.h"
#include "desktop/fake_platform_ui.h"
#include "desktop/font_substitution.h"
#include "desktop/qt_event_loop.h"
#include "net/tcp_server.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::StepUntil;
using testing::TempFolder;
using testing::WriteBytes;

constexpr const char* kSeptember[] = {
    "9,1,山田出張",      "9,2,佐藤午前半休", "9,3,鈴木年休",
    "9,4,高橋午後半休",  "9,7,田中出張",     "9,8,田中出張",
    "9,9,伊藤午前半休",  "9,10,渡辺年休",    "9,11,中村午前半休",
    "9,14,小林出張",     "9,15,加藤年休",    "9,16,山田午後半休",
    "9,17,佐藤出張",     "9,18,佐藤出張",    "9,18,鈴木午前半休",
    "9,20,加藤休日出勤", "9,24,高橋年休",    "9,24,伊藤午後半休",
    "9,24,中村出張",     "9,25,渡辺年休",    "9,25,小林午前半休",
    "9,28,加藤出張",     "9,29,田中年休",    "9,30,山田午前半休",
};

// Counts pixels of the month view whose colour is close to `color`.
int CountColour(const QImage& image, QColor color) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - color.red()) < 40 &&
          std::abs(pixel.green() - color.green()) < 40 &&
          std::abs(pixel.blue() - color.blue()) < 40) {
        ++count;
      }
    }
  }
  return count;
}

TEST(MainWindowPictureTest, SeptemberOfAnOfficeOfTen) {
  // As on a Japanese desktop: weekday names from the Japanese locale.
  QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
  InstallFontSubstitutions();
  QtEventLoop loop;
  TTCPServer server(loop);
  server.SetPort("0");
  server.Open();
  TempFolder folder;
  std::string list;
  for (const char* line : kSeptember) list += ToFileText(line) + "\r\n";
  WriteBytes(folder / "velta.lst", list);
  MemorySettingsStore store;
  store.values = {{"svrname", "127.0.0.1"},
                  {"svrport", server.LocalPort(server.SocketHandle())}};
  FakePlatformUi ui;

  TForm1 form(folder.path(), store, ui, loop);
  form.show();
  form.Activated();
  ASSERT_TRUE(StepUntil([&] { return form.StatusText(0).endsWith("ました"); }));
  form.MonthView().SetDate(2026, 9, 25);
  QApplication::processEvents();

  // The holiday week is red in every view, the selected day inverted.
  for (uint8_t day : {21, 22, 23}) {
    EXPECT_EQ(form.MonthView().GetDayFontIndex(2026, 9, day), kHolidayFont);
    EXPECT_EQ(form.WeekStrip().GetDayFontIndex(2026, 9, day), kHolidayFont);
  }
  EXPECT_EQ(form.WeekStrip().GetDayFontIndex(2026, 9, 25), kSpecialDayFont);
  EXPECT_EQ(form.StatusText(1).toStdString(),
            RokuyoNames[ExtendedRokuyo(DateToJulius(2026, 9, 25))]);
  EXPECT_NE(form.StatusText(1), "不明");
  const QImage month = form.MonthlyCalendar1()->Bitmap();
  EXPECT_GT(CountColour(month, QColor(0xFF, 0, 0)), 40);  // Sundays, holidays
  EXPECT_GT(CountColour(month, QColor(0, 0x80, 0)), 40);  // days with entries
  EXPECT_GT(CountColour(month, QColor(0, 0, 0xFF)), 20);  // Saturdays
  EXPECT_TRUE(ui.shown.empty());

  testing::SaveScreenshot(&form, "main-window.png");
}

}  // namespace
}  // namespace velta
