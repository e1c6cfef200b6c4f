/*
 * Checks the help pages compiled into the program and the help and About windows. The page tests
 * read each page from the Qt resources. They require a title and keywords on every page and a
 * listed page as the target of every link, plus a matching name attribute for anchors. They also
 * require that the contents page links every other page, that chosen keywords lead to their pages,
 * and that the pages quote texts the program shows. The window tests drive the widgets through
 * their object names and save screenshots.
 */
#include "client/help/help_window.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextBrowser>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "client/common/field_text.h"
#include "client/common/main_window_texts.h"
#include "client/common/schedule_reloader.h"
#include "client/common/window_test_support.h"
#include "client/entry/entry_input_logic.h"
#include "client/help/about_box.h"
#include "client/maintenance/list_maintenance.h"
#include "client/session/change_tracker.h"
#include "client/settings/settings_dialog_logic.h"
#include "client/telegram/telegram_text.h"

namespace velta {
namespace {

using testing::SaveScreenshot;

QString ReadPage(const QString& file) {
  QFile page(HelpResourcePath(file));
  // A page missing from the resources reads as empty, and the callers' checks then fail on it.
  if (!page.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(page.readAll());
}

TEST(HelpPagesTest, EveryPageHasTitleKeywordsAndWorkingLinks) {
  std::set<QString> files;
  for (const char* file : kHelpPageFiles) files.insert(file);
  // Capture 1 is the file part, empty for a link within the same page, and capture 3 is the anchor
  // after '#'.
  const QRegularExpression href(
      QStringLiteral("href=\"([^\"#]*)(#([^\"]*))?\""));
  for (const char* file : kHelpPageFiles) {
    const QString html = ReadPage(file);
    ASSERT_FALSE(html.isEmpty()) << file;
    const HelpPage page = ParseHelpPage(file, html.toStdString());
    EXPECT_FALSE(page.title.empty()) << file;
    EXPECT_FALSE(page.keywords.empty()) << file;
    for (auto match = href.globalMatch(html); match.hasNext();) {
      const QRegularExpressionMatch link = match.next();
      const QString target =
          link.captured(1).isEmpty() ? QString(file) : link.captured(1);
      EXPECT_TRUE(files.count(target))
          << file << " -> " << target.toStdString();
      if (!link.captured(3).isEmpty()) {
        // An anchor counts as present when the raw HTML of its target contains name="…" with that
        // anchor.
        EXPECT_TRUE(
            ReadPage(target).contains("name=\"" + link.captured(3) + "\""))
            << file << " -> " << link.captured(0).toStdString();
      }
    }
  }
}

TEST(HelpPagesTest, ContentsLinkEveryPageAndKeywordsFindThem) {
  const QString contents = ReadPage(kHelpContentsPage);
  for (const char* file : kHelpPageFiles) {
    if (std::string(file) == kHelpContentsPage) continue;
    EXPECT_TRUE(contents.contains(QStringLiteral("href=\"%1\"").arg(file)))
        << file;
  }
  // The HelpWindow is built for its index, which it fills from the same resources.
  HelpWindow help;
  struct Case {
    const char* keyword;
    const char* page;
  };
  // The full-width ｃｓｖ case depends on HelpSearchKey folding width and case so that it meets the
  // keyword stored as CSV.
  const Case kCases[] = {
      {"変更履歴", "history.html"}, {"元に戻す", "history.html"},
      {"整理", "history.html"},     {"CSV", "csv.html"},
      {"ｃｓｖ", "csv.html"},       {"PDF", "print.html"},
      {"印刷", "print.html"},       {"検索", "search.html"},
      {"再接続", "messages.html"},  {"velta.key", "messages.html"},
  };
  for (const Case& c : kCases) {
    const std::vector<std::string> pages =
        help.Index().PagesForKeyword(c.keyword);
    EXPECT_NE(std::find(pages.begin(), pages.end(), c.page), pages.end())
        << c.keyword << " -> " << c.page;
  }
}

// The pages quote what the program shows, word for word, so a user can find
// a message by its text.
TEST(HelpPagesTest, PagesQuoteTheProgramsTexts) {
  // Multi-line messages are compared by their first line only, because the page text turns line
  // breaks into single spaces.
  const auto first_line = [](std::string text) {
    return text.substr(0, text.find('\n'));
  };
  struct Case {
    const char* page;
    std::string text;
  };
  const Case kCases[] = {
      {"messages.html", kNotConnectedStatus},
      {"messages.html", kReconnectedPrefix},
      {"messages.html", kNotConnectedReason},
      {"messages.html", kNoPortStatus},
      {"messages.html", kMissingPortMessage},
      {"messages.html", kNavigationLimitMessage},
      {"messages.html", first_line(kListNotLoadedMessage)},
      {"messages.html", first_line(NotArrivedMessage("x"))},
      {"messages.html", first_line(RefusedMessage("x", "y"))},
      {"messages.html", kCommaRefusedMessage},
      {"messages.html", kLineEndRefusedMessage},
      {"messages.html", kNoPeerFolderMessage},
      {"messages.html", kBlankTelegramMessage},
      {"messages.html", kPeerNotFoundMessage},
      {"messages.html", kNoUnreadableLinesMessage},
      {"maintenance.html", kNoUnreadableLinesMessage},
      {"settings.html", kSettingsApplyNotice},
      {"settings.html", kNoPortStatus},
      {"overview.html", kNotConnectedStatus},
      {"main_window.html", kNotConnectedStatus},
  };
  HelpWindow help;
  for (const Case& c : kCases) {
    const HelpPage* page = help.Index().Find(c.page);
    ASSERT_NE(page, nullptr) << c.page;
    // page->text is the stripped body, so markup around a quote does not matter, but a tag inside
    // the quoted text would add a space.
    EXPECT_NE(page->text.find(c.text), std::string::npos)
        << c.page << ": " << c.text;
  }
}

TEST(HelpWindowTest, EntryPointsOpenTheirPages) {
  HelpWindow help;
  // Equal sizes mean every listed page was found, since HelpWindow skips missing pages.
  EXPECT_EQ(help.Index().pages().size(), std::size(kHelpPageFiles));
  help.ShowContents();
  EXPECT_TRUE(help.isVisible());
  EXPECT_EQ(help.CurrentPage(), "index.html");
  auto* browser = help.findChild<QTextBrowser*>("HelpBrowser");
  EXPECT_TRUE(browser->toPlainText().contains("目次"));
  SaveScreenshot(&help, "help-contents.png");

  help.ShowHelpOnHelp();
  EXPECT_EQ(help.CurrentPage(), "using_help.html");
  EXPECT_TRUE(browser->toPlainText().contains("キーワードで探す"));

  auto* back = help.findChild<QPushButton*>("BackButton");
  // Moving from the contents page to using_help.html leaves one step of history, which enables the
  // button through backwardAvailable.
  ASSERT_TRUE(back->isEnabled());
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(help.CurrentPage(), "index.html");
}

TEST(HelpWindowTest, KeywordSearchFindsPages) {
  HelpWindow help;
  // Hiragana does not match, because NFKC case folding does not turn hiragana into katakana.
  help.ShowSearch(QStringLiteral("ばっくあっぷ"));  // no such keyword
  auto* keywords = help.findChild<QListWidget*>("KeywordList");
  auto* pages = help.findChild<QListWidget*>("PageList");
  EXPECT_EQ(keywords->count(), 0);
  EXPECT_EQ(pages->count(), 0);

  auto* search = help.findChild<QLineEdit*>("SearchEdit");
  search->setText(QStringLiteral("バックアップ"));
  ASSERT_GT(keywords->count(), 0);
  EXPECT_EQ(keywords->item(0)->text(), "バックアップ");
  // Selecting the keyword replaces the text-search results with the keyword's pages, and Enter in
  // the field then opens the first of them.
  keywords->setCurrentRow(0);
  ASSERT_GT(pages->count(), 0);
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_EQ(help.CurrentPage(), "maintenance.html");
  SaveScreenshot(&help, "help-search.png");

  // Full-width and case do not matter.
  help.ShowSearch(QStringLiteral("ｊｕｍｐ"));
  ASSERT_EQ(keywords->count(), 1);
  EXPECT_EQ(keywords->item(0)->text(), "JUMP");
  // The field keeps the text exactly as typed; only the search key is folded.
  EXPECT_EQ(search->text(), "ｊｕｍｐ");
}

TEST(AboutBoxTest, ShowsTitleAndVersionAndClosesWithOk) {
  // The dialog is shown rather than run with exec(), so clicking OK hides it and sets Accepted
  // without a nested event loop.
  TOKBottomDlg about;
  about.show();
  EXPECT_EQ(about.windowTitle(), "ﾊﾞｰｼﾞｮﾝ情報");
  EXPECT_EQ(about.findChild<QLabel*>("ProductName")->text(), "velta");
  EXPECT_EQ(about.findChild<QLabel*>("Version")->text(), "ver 1.45");
  SaveScreenshot(&about, "about.png");
  auto* ok = about.findChild<QPushButton*>("OKBtn");
  EXPECT_EQ(ok->text(), "OK");
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace velta
