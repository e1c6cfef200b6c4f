/*
 * Checks that the parser reads folder values in both spellings, recognises the help and version
 * flags in long and short form, and gives Japanese error texts. It also checks that the help text
 * holds none of the listed English words, and tests the order in which ChooseSharedFolder prefers
 * a folder. Cases are tables run in a loop, each failure tagged with its arguments or case name.
 */
#include "client/app/client_command_line.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>

namespace velta {
namespace {

TEST(ParseClientCommandLine, FolderHelpVersionAndErrors) {
  const ClientCommandLine plain = ParseClientCommandLine({"velta"});
  EXPECT_TRUE(plain.error.isEmpty());
  EXPECT_TRUE(plain.dir.isEmpty());
  EXPECT_FALSE(plain.help || plain.version);

  EXPECT_EQ(ParseClientCommandLine({"velta", "--dir", "/srv/予定"}).dir,
            "/srv/予定");
  EXPECT_EQ(ParseClientCommandLine({"velta", "--dir=/srv/a"}).dir, "/srv/a");
  for (const char* help : {"--help", "-h"}) {
    EXPECT_TRUE(ParseClientCommandLine({"velta", help}).help) << help;
  }
  for (const char* version : {"--version", "-v"}) {
    EXPECT_TRUE(ParseClientCommandLine({"velta", version}).version) << version;
  }
  EXPECT_EQ(ClientVersionLine(), "velta 1.45");

  struct Bad {
    QStringList arguments;
    const char* error;
  } const kBad[] = {
      {{"velta", "--dir"}, "--dir の後に値を指定してください"},
      {{"velta", "--dir="}, "--dir にはフォルダを指定してください"},
      {{"velta", "--folder", "/srv"}, "不明なオプションです: folder"},
      {{"velta", "--help=all"}, "--help には値を付けられません"},
  };
  for (const Bad& bad : kBad) {
    EXPECT_EQ(ParseClientCommandLine(bad.arguments).error, bad.error)
        << bad.arguments.join(' ').toStdString();
  }
}

TEST(ParseClientCommandLine, HelpIsJapaneseThroughout) {
  const QString text = ParseClientCommandLine({"velta", "--help"}).help_text;
  // None of these words may appear anywhere in the help text.
  for (const char* english :
       {"Usage:", "Options:", "Arguments:", "Displays", "[options]",
        "executable_name", "Korimo"}) {
    EXPECT_FALSE(text.contains(english)) << english;
  }
  const QStringList lines = text.split('\n');
  // value(0) yields an empty string rather than failing when the text has no lines.
  EXPECT_EQ(lines.value(0), "使い方: velta [オプション]");
  // The manual's check reads option lines in this layout.
  for (const char* line :
       {"オプション:", "  -h, --help ", "  -v, --version ", "  --dir <PATH> "}) {
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [&](const QString& l) { return l.startsWith(line); }))
        << line;
  }
}

TEST(ChooseSharedFolder, DirThenSavedThenCurrentWithListElseFirstStart) {
  struct Case {
    const char* name;
    const char* dir_option;
    const char* saved;
    bool current_has_list;
    SharedFolderChoice expected;
  };
  // Each case drops one source in turn: saved-without-list-here shows the saved folder wins even
  // when the current folder has no list, and only first-start, with all three missing, gives an
  // empty folder and true.
  const Case kCases[] = {
      {"dir-wins-over-saved", "/mnt/予定", "/srv/velta", true,
       {"/mnt/予定", false}},
      {"dir-without-saved", "/mnt/予定", "", false, {"/mnt/予定", false}},
      {"saved-over-current", "", "/srv/velta", true, {"/srv/velta", false}},
      {"saved-without-list-here", "", "/srv/velta", false,
       {"/srv/velta", false}},
      {"current-with-list", "", "", true, {"/home/yamada", false}},
      {"first-start", "", "", false, {"", true}},
  };
  for (const Case& c : kCases) {
    // The current folder is always the same path, so only current_has_list decides between it and
    // a first start.
    EXPECT_EQ(ChooseSharedFolder(QString::fromUtf8(c.dir_option),
                                 QString::fromUtf8(c.saved), "/home/yamada",
                                 c.current_has_list),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace velta
