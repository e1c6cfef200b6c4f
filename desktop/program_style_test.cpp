/*
 * Checks that ProgramStyle's extension arrows, whose image files are read only when first drawn,
 * give the same sizes and pixels as the platform style's own in both layout directions, and that
 * other icons pass through unchanged. A second test installs the style, checks that installing
 * again keeps the same style object, and checks that a menu bar's extension button gets a drawable
 * icon.
 */
#include "desktop/program_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>
#include <memory>

namespace velta {
namespace {

// Renders the icon at size by size and converts it to one pixel format, so that comparing two
// QImages compares pixels and not how each was stored.
QImage Picture(const QIcon& icon, int size) {
  return icon.pixmap(QSize(size, size))
      .toImage()
      .convertToFormat(QImage::Format_ARGB32);
}

TEST(ProgramStyle, ExtensionArrowsAreThePlatformStylesOwn) {
  // A separate instance of the platform's style, created by name and owned here, to compare
  // against.
  const std::unique_ptr<QStyle> platform(
      QStyleFactory::create(QApplication::style()->name()));
  ProgramStyle style;
  for (QStyle::StandardPixmap which :
       {QStyle::SP_ToolBarHorizontalExtensionButton,
        QStyle::SP_ToolBarVerticalExtensionButton}) {
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
      QStyleOption option;
      option.direction = direction;
      const QIcon ours = style.standardIcon(which, &option, nullptr);
      const QIcon theirs = platform->standardIcon(which, &option, nullptr);
      EXPECT_FALSE(ours.isNull());
      EXPECT_EQ(ours.availableSizes(), theirs.availableSizes());
      for (int size : {16, 32}) {
        EXPECT_EQ(Picture(ours, size), Picture(theirs, size))
            << which << " " << direction << " " << size;
      }
      // Right to left, the horizontal arrow points the other way.
      if (which == QStyle::SP_ToolBarHorizontalExtensionButton &&
          direction == Qt::RightToLeft) {
        // A default QStyleOption is left to right, so this shows that the option's direction, not
        // the icon alone, decides which way the arrow points.
        QStyleOption left;
        EXPECT_NE(Picture(ours, 16),
                  Picture(style.standardIcon(which, &left, nullptr), 16));
      }
    }
  }
  // Other icons come from the platform's style as they are.
  EXPECT_EQ(Picture(style.standardIcon(QStyle::SP_MessageBoxWarning), 32),
            Picture(platform->standardIcon(QStyle::SP_MessageBoxWarning), 32));
}

TEST(ProgramStyle, InstallsOnceAndMenuBarsGetTheArrow) {
  InstallProgramStyle();
  QStyle* installed = QApplication::style();
  ASSERT_NE(dynamic_cast<ProgramStyle*>(installed), nullptr);
  InstallProgramStyle();
  EXPECT_EQ(QApplication::style(), installed);

  QMenuBar bar;
  // Qt's object name for the menu bar's extension button; it is null if the bar has no such child.
  auto* extension = bar.findChild<QToolButton*>("qt_menubar_ext_button");
  ASSERT_NE(extension, nullptr);
  EXPECT_FALSE(Picture(extension->icon(), 16).isNull());
}

}  // namespace
}  // namespace velta
