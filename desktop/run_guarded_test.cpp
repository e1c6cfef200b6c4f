/*
 * Tests RunGuarded against a FakePlatformUi that records every box. A completed handler returns
 * true and shows nothing; an exception returns false and shows exactly one error box; a
 * non-standard exception gets the generic text; and a box that throws while being shown does not
 * escape. Default titles and the fake's scripted answers are also checked.
 */
#include "desktop/run_guarded.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <stdexcept>

#include "desktop/fake_platform_ui.h"

namespace velta {
namespace {

TEST(RunGuarded, CompletedHandlerShowsNothing) {
  FakePlatformUi ui;
  int runs = 0;
  EXPECT_TRUE(RunGuarded(ui, nullptr, [&] { ++runs; }));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(ui.shown.empty());
}

TEST(RunGuarded, ExceptionEndsHandlerAndShowsItsMessage) {
  QGuiApplication::setApplicationDisplayName("Korimo");
  FakePlatformUi ui;
  bool after_throw = false;
  EXPECT_FALSE(RunGuarded(ui, nullptr, [&] {
    throw std::runtime_error("ファイル velta.lst が見つかりません");
    // Never reached; this shows that the throw ends the handler.
    after_throw = true;
  }));
  EXPECT_FALSE(after_throw);
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].kind, FakePlatformUi::Kind::kMessage);
  EXPECT_EQ(ui.shown[0].icon, MessageIcon::kError);
  // The title is the display name set above, not the error icon's default title.
  EXPECT_EQ(ui.shown[0].title, "Korimo");
  EXPECT_EQ(ui.shown[0].text, "ファイル velta.lst が見つかりません");
}

TEST(RunGuarded, NonStandardExceptionGetsGenericMessage) {
  FakePlatformUi ui;
  EXPECT_FALSE(RunGuarded(ui, nullptr, [] { throw 42; }));
  ASSERT_EQ(ui.shown.size(), 1u);
  EXPECT_EQ(ui.shown[0].text, "予期しないエラーが発生しました");
}

TEST(RunGuarded, FailingReportDoesNotEscape) {
  FakePlatformUi ui;
  ui.on_shown = [](const FakePlatformUi::Shown&) {
    throw std::runtime_error("box failed");
  };
  // The fake throws from ShowMessage; ReportException catches it, so RunGuarded still returns
  // false.
  EXPECT_FALSE(RunGuarded(ui, nullptr, [] { throw std::logic_error("x"); }));
}

TEST(PlatformUi, DefaultTitlesFollowTheIcon) {
  EXPECT_EQ(DefaultMessageTitle(MessageIcon::kInformation), "情報");
  EXPECT_EQ(DefaultMessageTitle(MessageIcon::kWarning), "警告");
  EXPECT_EQ(DefaultMessageTitle(MessageIcon::kError), "エラー");
  EXPECT_EQ(DefaultMessageTitle(MessageIcon::kQuestion), "確認");
}

TEST(FakePlatformUi, AnswersFromScriptAndCountsUnscripted) {
  FakePlatformUi ui;
  // One yes/no answer and one file answer are scripted. The second question and the save dialog
  // find no answer left, count as unscripted and give false and nullopt.
  ui.yes_no_answers = {true};
  ui.file_answers = {QString("/srv/share/velta.lst")};
  EXPECT_TRUE(ui.Question(nullptr, "削除しますか？"));
  EXPECT_FALSE(ui.Question(nullptr, "もう一度？"));
  EXPECT_EQ(ui.GetOpenFileName(nullptr, {"開く", "/srv", "", ""}),
            QString("/srv/share/velta.lst"));
  EXPECT_EQ(ui.GetSaveFileName(nullptr, {"保存", "/srv", "", "lst"}),
            std::nullopt);
  EXPECT_EQ(ui.unscripted, 2);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"削除しますか？", "もう一度？",
                                              "開く", "保存"}));
}

}  // namespace
}  // namespace velta
