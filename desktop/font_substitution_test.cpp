/*
 * Checks that InstallFontSubstitutions maps both spellings of the old gothic face to the two
 * families, in order and with no duplicates after two calls. When either family is installed, it
 * also checks that Qt actually draws with one of them.
 */
#include "desktop/font_substitution.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace velta {
namespace {

TEST(FontSubstitution, OldJapaneseFaceDrawsWithInstalledGothic) {
  InstallFontSubstitutions();
  InstallFontSubstitutions();  // A second call must not duplicate entries.
  // Qt keeps family names in lower case.
  const QStringList expected = {"ipapgothic", "noto sans cjk jp"};
  EXPECT_TRUE(QFont::substitutes("ＭＳ Ｐゴシック") == expected);
  EXPECT_TRUE(QFont::substitutes("MS PGothic") == expected);

  const QStringList families = QFontDatabase::families();
  if (!families.contains("IPAPGothic") &&
      !families.contains("Noto Sans CJK JP")) {
    GTEST_SKIP() << "neither IPAPGothic nor Noto Sans CJK JP is installed";
  }
  // QFontInfo reports the family Qt resolved for the requested face, so this checks the
  // substitution that is in effect.
  const QString used = QFontInfo(QFont("ＭＳ Ｐゴシック", 12)).family();
  EXPECT_TRUE(used == "IPAPGothic" || used.startsWith("Noto Sans CJK"))
      << used.toStdString();
}

}  // namespace
}  // namespace velta
