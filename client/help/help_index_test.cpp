/*
 * Tests parsing and searching on a two-page index built from inline HTML. The two pages share the
 * keyword 反映 and spell ファイル in half-width and in full-width form. The cases check entity decoding,
 * tags turning into spaces, width and case folding, and that one search key lists both pages.
 */
#include "client/help/help_index.h"

#include <gtest/gtest.h>

namespace velta {
namespace {

using Files = std::vector<std::string>;

HelpIndex SmallIndex() {
  HelpIndex index;
  index.AddPage(ParseHelpPage("a.html", R"(<html><head>
<title>予定の入力 &amp; 反映</title>
<meta name="keywords" content="入力画面, 反映 ,JUMP,ﾌｧｲﾙ">
</head><body><h1>予定の入力</h1>
<p>「反映」を押すと<b>velta.tmp</b>に
書きます &lt;a&gt;</p></body></html>)"));
  index.AddPage(ParseHelpPage("b.html", R"(<title>ファイル</title>
<meta name="keywords" content="ファイル,反映,バックアップ">
<body><p>velta.bak を作ります</p></body>)"));
  return index;
}

TEST(HelpIndexTest, ParsesTitleKeywordsAndText) {
  const HelpIndex index = SmallIndex();
  const HelpPage* page = index.Find("a.html");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->title, "予定の入力 & 反映");
  EXPECT_EQ(page->keywords, (Files{"入力画面", "反映", "JUMP", "ﾌｧｲﾙ"}));
  // The h1 and the p are joined by one space, the b tags become single spaces, and the line break
  // inside the paragraph also becomes one space.
  EXPECT_EQ(page->text,
            "予定の入力 「反映」を押すと velta.tmp に 書きます <a>");
  EXPECT_EQ(index.Find("c.html"), nullptr);
}

TEST(HelpIndexTest, SearchFoldsWidthAndCase) {
  const HelpIndex index = SmallIndex();
  struct Case {
    const char* query;
    Files keywords;
    Files pages_with_text;
  };
  const Case kCases[] = {
      {"反映", {"反映"}, {"a.html"}},
      {"ｊｕｍｐ", {"JUMP"}, {}},
      {"jum", {"JUMP"}, {}},
      // Half-width katakana in a keyword meets full-width in the query.
      {"ファイル", {"ﾌｧｲﾙ"}, {"b.html"}},
      {"VELTA.", {}, {"a.html", "b.html"}},
      {"存在しない語", {}, {}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(index.MatchingKeywords(c.query), c.keywords) << c.query;
    EXPECT_EQ(index.PagesContaining(c.query), c.pages_with_text) << c.query;
  }
  // "反映" and "ﾌｧｲﾙ"/"ファイル" are one keyword each.
  EXPECT_EQ(index.MatchingKeywords("").size(), 5u);
  EXPECT_TRUE(index.PagesContaining("").empty());
  // The full-width query finds a.html through its half-width ﾌｧｲﾙ, and a.html comes first because
  // pages are listed in the order they were added.
  EXPECT_EQ(index.PagesForKeyword("ファイル"), (Files{"a.html", "b.html"}));
  EXPECT_EQ(index.PagesForKeyword("反映"), (Files{"a.html", "b.html"}));
  EXPECT_EQ(index.PagesForKeyword("jump"), Files{"a.html"});
  EXPECT_TRUE(index.PagesForKeyword("none").empty());
}

}  // namespace
}  // namespace velta
