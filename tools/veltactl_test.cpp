#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>

#include "schedule/test_support.h"
#include "tools/tool_command.h"
#include "trust/folder_key.h"

namespace velta {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

struct Result {
  int status;
  std::string out;
  std::string err;
};

Result RunTool(QStringList arguments) {
  std::ostringstream out;
  std::ostringstream err;
  ToolStreams io{out, err};
  arguments.prepend("veltactl");
  const int status = RunVeltactl(arguments, io);
  return {status, out.str(), err.str()};
}

QString Q(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

TEST(VeltactlSortTest, SortsInPlaceAsTheMenuSortDoes) {
  TempFolder folder;
  const auto file = folder / "velta.lst";
  WriteBytes(file,
             "10,1,Abe\r\n2,3,Ito\n01,05,Oda\r\n\r\n1,15,\x8e\x52\x93\x63\r\n"
             "1,15,abe\r\n");
  const Result result = RunTool({"sort", Q(file)});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ReadBytes(file),
            "\r\n1,5,Oda\r\n1,15,abe\r\n1,15,\x8e\x52\x93\x63\r\n2,3,Ito\r\n"
            "10,1,Abe\r\n");
  EXPECT_EQ(folder.Entries().size(), 1u);
}

TEST(VeltactlRotateKeyTest, MakesANewKeyOnlyBesideAList) {
  TempFolder folder;
  const Result nowhere = RunTool({"rotate-key", "--state", Q(folder.path())});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_NE(nowhere.err.find("velta.lst がありません"), std::string::npos);
  EXPECT_FALSE(ReadFolderKey(folder.path()).key);

  WriteBytes(folder / "velta.lst", "");
  const FolderKey first = CreateFolderKey(folder.path());
  const Result rotated = RunTool({"rotate-key", "--state", Q(folder.path())});
  EXPECT_EQ(rotated.status, 0) << rotated.err;
  EXPECT_NE(rotated.out.find("新しい鍵"), std::string::npos);
  const KeyReading now = ReadFolderKey(folder.path());
  ASSERT_TRUE(now.key);
  EXPECT_NE(*now.key, first);
  EXPECT_EQ(RunTool({"rotate-key", "extra"}).status, 1);
}

TEST(VeltactlTest, UsageAndFileErrorsGoToStandardErrorInJapanese) {
  TempFolder folder;
  const QString missing = Q(folder / "none.lst");
  struct Case {
    QStringList arguments;
    int status;
    const char* out;  // a part of standard output
    const char* err;  // a part of standard error
  };
  const Case kCases[] = {
      {{}, 1, "", "コマンドを指定してください"},
      {{"frobnicate"}, 1, "", "「frobnicate」というコマンドはありません"},
      {{"--help"}, 0, "sort", ""},
      {{"sort"}, 1, "", "ファイルを指定してください"},
      {{"sort", "a", "b"}, 1, "", "一つだけ"},
      {{"sort", "--bogus", "a"}, 1, "", "bogus"},
      {{"sort", "--help"}, 0, "使い方: veltactl sort FILE", ""},
      {{"sort", missing}, 1, "", "を開けません"},
      {{"check", missing}, 1, "", "を開けません"},
  };
  for (const Case& c : kCases) {
    const Result result = RunTool(c.arguments);
    const std::string name = c.arguments.join(' ').toStdString();
    EXPECT_EQ(result.status, c.status) << name;
    EXPECT_NE(result.out.find(c.out), std::string::npos) << name;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << name;
    if (c.status != 0) {
      EXPECT_NE(result.err, "") << name;
    }
  }
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(VeltactlCheckTest, ListsUnreadableLinesWithTheirNumbers) {
  TempFolder folder;
  const auto file = folder / "velta.lst";
  WriteBytes(file,
             "5,3,ok\r\n\r\n5,3,\x8e\x52\x93\x63,x,y,z,w\r\nfive,3,x\r\n"
             "2024,5,3,year\r\n");
  const std::string before = ReadBytes(file);
  Result result = RunTool({"check", Q(file)});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "3行目: 「,」で区切った項目の数が合いません: 5,3,山田,x,y,z,w\n"
            "4行目: 月・日などの数字の項目が数字ではありません"
            "（名前や予定に「,」が入っていませんか）: five,3,x\n");
  EXPECT_NE(result.err.find("2 行"), std::string::npos);
  EXPECT_EQ(ReadBytes(file), before);

  WriteBytes(file, "5,3,ok\r\n\r\n12,31,x\r\n");
  result = RunTool({"check", Q(file)});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
}

TEST(VeltactlExportCsvTest, WritesTheTableWithMemberNamesAndRefusesBadMonths) {
  TempFolder folder;
  const auto file = folder / "velta.lst";
  // 山田 and 山田太郎 in user.dat: the longer name that begins the entry.
  WriteBytes(folder / "user.dat", "\x8e\x52\x93\x63\r\n"
                                  "\x8e\x52\x93\x63\x91\xbe\x98\x59\r\n");
  WriteBytes(file,
             "5,3,\x8e\x52\x93\x63\x91\xbe\x98\x59\x94\x4e\x8b\x78\r\n"
             "6,1,\"x\"y\r\n2,3,1,nth\r\n");
  Result result = RunTool({"export-csv", "--utf8", Q(file)});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "\xef\xbb\xbf日付,名前,予定\r\n5/3,山田太郎,年休\r\n"
            "6/1,,\"\"\"x\"\"y\"\r\n");
  EXPECT_NE(result.err.find("1 行"), std::string::npos);

  const auto out = folder / "june.csv";
  result = RunTool({"export-csv", "--month", "6", "-o", Q(out), Q(file)});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(ReadBytes(out), "\x93\xfa\x95\x74,\x96\xbc\x91\x4f,"
                            "\x97\x5c\x92\xe8\r\n6/1,,\"\"\"x\"\"y\"\r\n");

  for (const char* month : {"0", "13", "x"}) {
    result = RunTool({"export-csv", "--month", month, Q(file)});
    EXPECT_EQ(result.status, 1) << month;
    EXPECT_NE(result.err.find("1 から 12"), std::string::npos) << month;
  }
  result = RunTool({"export-csv", Q(folder / "missing.lst")});
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(result.err.empty());
}

// The installed program: exit statuses and the two output streams.
TEST(VeltactlProgramTest, ExitsWithTheCommandsStatus) {
  TempFolder folder;
  const auto file = folder / "velta.lst";
  const auto out = folder / "out.txt";
  const auto err = folder / "err.txt";
  WriteBytes(file, "2,1,b\r\n1,1,a\r\n");
  auto run = [&](const std::string& arguments) {
    const std::string command = std::string("'") + VELTACTL_PROGRAM + "' " +
                                arguments + " >'" + out.string() + "' 2>'" +
                                err.string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(run("sort '" + file.string() + "'"), 0);
  EXPECT_EQ(ReadBytes(file), "1,1,a\r\n2,1,b\r\n");
  EXPECT_EQ(run("sort '" + (folder / "none.lst").string() + "'"), 1);
  EXPECT_NE(ReadBytes(err).find("none.lst を開けません"), std::string::npos);
  EXPECT_EQ(ReadBytes(out), "");
}

}  // namespace
}  // namespace velta
