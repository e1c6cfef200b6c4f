#include "desktop/window_hiding.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace velta {
namespace {

TEST(HideOrMinimize, HidesIntoAvailableTray) {
  QWidget window;
  window.show();
  HideOrMinimize(&window, /*tray_available=*/true);
  EXPECT_FALSE(window.isVisible());
}

TEST(HideOrMinimize, MinimisesWhenThereIsNoTray) {
  QWidget window;
  window.show();
  HideOrMinimize(&window, /*tray_available=*/false);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(window.isMinimized());
}

TEST(HideOrMinimize, AsksThePlatformEachTime) {
  // The offscreen platform has no tray: the window must stay reachable.
  QWidget window;
  window.show();
  HideOrMinimize(&window);
  EXPECT_TRUE(window.isVisible());
  HideOrMinimize(nullptr);  // No window, no crash.
}

TEST(ShowAndRaise, BringsBackHiddenAndMinimisedWindows) {
  QWidget window;
  ShowAndRaise(&window);
  EXPECT_TRUE(window.isVisible());
  window.showMinimized();
  ShowAndRaise(&window);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(window.isMinimized());
}

}  // namespace
}  // namespace velta
