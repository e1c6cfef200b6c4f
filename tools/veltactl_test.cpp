/*
 * Tests veltactl's commands, mostly in-process through RunVeltactl with both streams captured.
 * Some run the installed program via the shell or on a pseudo-terminal. Fixtures build shared
 * folders: files for backup, a journal of four changes with the list it leads to, and a folder
 * with a key for the web commands. Each test checks exit statuses and parts of standard output and
 * standard error. It also checks that a refused or read-only command leaves the files untouched
 * and creates none.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <sstream>

#include "schedule/change_history.h"
#include "schedule/cp932.h"
#include "schedule/test_support.h"
#include "server/http/web_credentials.h"
#include "server/journal/journal.h"
#include "tools/tool_command.h"
#include "trust/folder_key.h"
#include "trust/passphrase.h"

namespace velta {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// One run's exit status and everything written to each stream.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// "veltactl" is prepended because RunVeltactl expects the program name first; out and err go to
// string streams, not to the process's own streams.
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

// The input mixes CR LF with a bare LF and leading zeros and holds an empty line. The expected
// file is all CR LF, with the empty line first and the leading zeros dropped ("01,05" becomes
// "1,5"); on the same day "abe" precedes the non-ASCII text. Exactly one entry in the folder means
// no temporary file is left beside the list.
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

// With no list the command fails and no key appears; with a list the new key differs from the one
// created just before it.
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
  // The extra argument is refused before any folder is looked at, so this holds whatever the
  // current directory holds.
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
  // An empty argument list leaves only "veltactl", which is too short for a command. Where an
  // expected part is "", the search always succeeds, since find("") returns 0.
  const Case kCases[] = {
      {{}, 1, "", "コマンドを指定してください"},
      {{"frobnicate"}, 1, "", "「frobnicate」というコマンドはありません"},
      {{"--help"}, 0, "sort", ""},
      {{"--version"}, 0, "veltactl 1.45\n", ""},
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
  // None of the failing commands left a file behind.
  EXPECT_TRUE(folder.Entries().empty());
}

TEST(VeltactlCheckTest, ListsUnreadableLinesWithTheirNumbers) {
  TempFolder folder;
  const auto file = folder / "velta.lst";
  WriteBytes(file,
             "5,3,ok\r\n\r\n5,3,\x8e\x52\x93\x63,x,y,z,w\r\nfive,3,x\r\n"
             "5,2,2,nth\r\n");
  const std::string before = ReadBytes(file);
  Result result = RunTool({"check", Q(file)});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "3行目: 「,」で区切った項目の数が合いません: 5,3,山田,x,y,z,w\n"
            "4行目: 月・日などの数字の項目が数字ではありません"
            "（名前や予定に「,」が入っていませんか）: five,3,x\n");
  EXPECT_NE(result.err.find("2 行"), std::string::npos);
  EXPECT_EQ(ReadBytes(file), before);
}

// Each list is checked alone; "out" lists every report line expected.
TEST(VeltactlCheckTest, ReportsImpossibleDatesFieldCountsAndBytes) {
  struct Case {
    const char* name;
    std::string list;
    int status;
    std::vector<std::string> out;  // parts of standard output, in order
  };
  const Case kCases[] = {
      {"good list",
       // Feb 29 is there in leap years; the other forms of day lines, an
       // empty line, leading zeros and an empty text are fine too.
       "1,31,a\r\n2,29,\x8e\x52\x93\x63\r\n\r\n04,030,b\r\n12,31,\r\n"
       "5,2,2,nth\r\n2026,0,11,30,year\n2026,2,5,5,7,y",
       0,
       {"問題はありません（8 行）\n"}},
      {"empty file", "", 0, {"問題はありません（0 行）\n"}},
      {"bad month",
       "13,40,bad line\r\n0,1,x\r\n5,1,x\r\n2026,0,13,1,y\r\n",
       1,
       {"1行目: 月 13 はありません（月は 1～12）: 13,40,bad line\n",
        "2行目: 月 0 はありません", "4行目: 月 13 はありません"}},
      {"bad day",
       "2,30,x\r\n4,31,x\r\n1,0,x\r\n1,32,x\r\n4,30,ok\r\n",
       1,
       {"1行目: 2月 30 日はありません（2月は 1～29 日）: 2,30,x\n",
        "2行目: 4月 31 日はありません（4月は 1～30 日）",
        "3行目: 1月 0 日はありません（1月は 1～31 日）",
        "4行目: 1月 32 日はありません"}},
      {"bad nth weekday",
       "5,6,1,x\r\n5,0,1,x\r\n5,1,8,x\r\n",
       1,
       {"1行目: 5月の第 6 週はありません", "2行目: 5月の第 0 週はありません",
        "3行目: 曜日 8 はありません"}},
      {"wrong field count",
       "5,3\r\nonly text\r\n1,2,3,4,5,6,7\r\n",
       1,
       {"1行目: 「,」で区切った項目の数が合いません: 5,3\n",
        "2行目: 「,」で区切った項目の数が合いません",
        "3行目: 「,」で区切った項目の数が合いません"}},
      {"undecodable bytes",
       // A lead byte before a comma, a lone lead byte at the end, and an
       // unassigned double-byte code; the last line is good Shift-JIS.
       "5,3,\x81,x\r\n5,4,abc\x9f\r\n5,5,\x85\x40\r\n5,6,\x82\xa0\r\n",
       1,
       {"1行目: Shift-JIS (CP932) として読めないバイトがあります",
        "2行目: Shift-JIS (CP932) として読めないバイトがあります",
        "3行目: Shift-JIS (CP932) として読めないバイトがあります"}},
  };
  TempFolder folder;
  const auto file = folder / "velta.lst";
  for (const Case& c : kCases) {
    WriteBytes(file, c.list);
    const Result result = RunTool({"check", Q(file)});
    EXPECT_EQ(result.status, c.status) << c.name << ": " << result.out;
    // Each part is searched from just after the previous match, so the parts must appear in the
    // listed order.
    std::size_t at = 0;
    for (const std::string& part : c.out) {
      const std::size_t found = result.out.find(part, at);
      EXPECT_NE(found, std::string::npos)
          << c.name << ": " << part << " in\n" << result.out;
      if (found != std::string::npos) at = found + part.size();
    }
    // A good list must print exactly one summary line and nothing on err. A bad list must report
    // as many problem lines as the case lists parts, so each case gives one part per bad line.
    if (c.status == 0) {
      EXPECT_EQ(result.out, c.out[0]) << c.name;
      EXPECT_EQ(result.err, "") << c.name;
    } else {
      EXPECT_EQ(result.out.find("問題はありません"), std::string::npos)
          << c.name;
      EXPECT_NE(result.err.find("問題のある行が " +
                                std::to_string(c.out.size()) + " 行"),
                std::string::npos)
          << c.name << ": " << result.err;
    }
    // check never rewrites the list, good or bad.
    EXPECT_EQ(ReadBytes(file), c.list) << c.name;
  }
}

// With --utf8 the table gets a BOM and UTF-8 text on out; with -o it is written to the file in
// CP932. The member is split off the text using the longest matching user.dat name. A quote inside
// a text is doubled within a quoted field. The one line of another form is left out of the table
// and counted on err.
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

  // An out-of-range month and a non-number give the same refusal.
  for (const char* month : {"0", "13", "x"}) {
    result = RunTool({"export-csv", "--month", month, Q(file)});
    EXPECT_EQ(result.status, 1) << month;
    EXPECT_NE(result.err.find("1 から 12"), std::string::npos) << month;
  }
  result = RunTool({"export-csv", Q(folder / "missing.lst")});
  EXPECT_EQ(result.status, 1);
  EXPECT_FALSE(result.err.empty());
}

// --members names a member list elsewhere. Without one and without user.dat, the text is not split
// and only a warning is given; a named list that is missing fails the command.
TEST(VeltactlExportCsvTest, TakesMembersFromAnotherFileOrWarnsWithoutThem) {
  TempFolder folder;
  TempFolder elsewhere;
  const auto file = folder / "velta.lst";
  WriteBytes(file, "5,3,\x8e\x52\x93\x63\x94\x4e\x8b\x78\r\n");  // 山田年休
  WriteBytes(elsewhere / "names.dat", "\x8e\x52\x93\x63\r\n");

  Result result = RunTool(
      {"export-csv", "--utf8", "--members", Q(elsewhere / "names.dat"),
       Q(file)});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "\xef\xbb\xbf日付,名前,予定\r\n5/3,山田,年休\r\n");
  EXPECT_EQ(result.err, "");

  // Without user.dat beside the list: the table still, and a warning.
  result = RunTool({"export-csv", "--utf8", Q(file)});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "\xef\xbb\xbf日付,名前,予定\r\n5/3,,山田年休\r\n");
  EXPECT_NE(result.err.find("警告"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find((folder / "user.dat").string() + " がありません"),
            std::string::npos)
      << result.err;

  // A member list that is named must be there.
  result = RunTool(
      {"export-csv", "--members", Q(elsewhere / "none.dat"), Q(file)});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("none.dat"), std::string::npos) << result.err;
  EXPECT_EQ(result.out, "");
}

// A shared folder with a list, the member directory and two day notes.
class VeltactlBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Bytes a rewrite would change: CR LF and a bare LF, no last line end.
    files_ = {
        {"velta.lst", "5,3,\x8e\x52\x93\x63\r\n05,04,x\n6,1,\xff"},
        {"user.dat", "\x8e\x52\x93\x63\r\n\x8d\xb2\x93\xa1\r\n"},
        {"addr.dat", "192.168.1.5\r\n\r\n"},
        {"dat/2001_6_5.dat", "\x89\xef\x8b\x63\r\n\r\nline 3"},
        {"dat/2001_10_1.dat", std::string("a\0b\r", 4)},
    };
    std::filesystem::create_directory(shared_ / "dat");
    for (const auto& [name, bytes] : files_) WriteBytes(shared_ / name, bytes);
  }

  // The target folder is the positional argument; the shared folder comes by --state.
  Result Backup() {
    return RunTool({"backup", Q(target_.path()), "--state", Q(shared_.path())});
  }

  std::vector<std::pair<std::string, std::string>> files_;
  TempFolder shared_;
  TempFolder target_;
};

// A backup makes one folder named by its time and lists the copy and each file it wrote. The copy
// holds every byte unchanged, and copying it back restores the spoiled folder. Two more backups in
// the same second must not collide, giving three folders.
TEST_F(VeltactlBackupTest, CopiesByteForByteAndCopiesBack) {
  const Result result = Backup();
  EXPECT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> made = target_.Entries();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(std::regex_match(made[0],
                               std::regex("velta-backup-\\d{8}-\\d{6}")))
      << made[0];
  const std::filesystem::path copy = target_ / made[0];
  EXPECT_NE(result.out.find(copy.string()), std::string::npos) << result.out;
  for (const char* named : {"velta.lst", "user.dat", "addr.dat", "dat/"}) {
    EXPECT_NE(result.out.find(named), std::string::npos) << result.out;
  }
  EXPECT_NE(result.out.find("2 ファイル"), std::string::npos) << result.out;
  for (const auto& [name, bytes] : files_) {
    EXPECT_EQ(ReadBytes(copy / name), bytes) << name;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(copy / "dat"),
                          std::filesystem::directory_iterator()),
            2);

  // The shared folder is spoiled, then the backup is copied back.
  WriteBytes(shared_ / "velta.lst", "");
  std::filesystem::remove(shared_ / "user.dat");
  std::filesystem::remove_all(shared_ / "dat");
  for (const auto& entry : std::filesystem::directory_iterator(copy)) {
    std::filesystem::copy(entry.path(), shared_ / entry.path().filename(),
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
  }
  for (const auto& [name, bytes] : files_) {
    EXPECT_EQ(ReadBytes(shared_ / name), bytes) << name;
  }

  // A second backup in the same second takes a folder of its own.
  EXPECT_EQ(Backup().status, 0);
  EXPECT_EQ(Backup().status, 0);
  EXPECT_EQ(target_.Entries().size(), 3u);
}

// Missing files are named on out and do not fail the backup. Each refusal below writes nothing to
// out and creates no folder, so the target keeps its single backup.
TEST_F(VeltactlBackupTest, SaysWhatIsMissingAndRefusesWhereItCannotCopy) {
  std::filesystem::remove(shared_ / "addr.dat");
  std::filesystem::remove_all(shared_ / "dat");
  Result result = Backup();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("addr.dat（共有フォルダにないので写していません）"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("dat/（共有フォルダにないので"), std::string::npos);
  ASSERT_EQ(target_.Entries().size(), 1u);
  EXPECT_EQ(ReadBytes(target_ / target_.Entries()[0] / "velta.lst"),
            files_[0].second);

  struct Case {
    QStringList arguments;
    const char* err;
  } cases[] = {
      {{"backup", Q(target_ / "none"), "--state", Q(shared_.path())},
       "写し先のフォルダ"},
      {{"backup", Q(target_ / target_.Entries()[0] / "velta.lst"), "--state",
        Q(shared_.path())},
       "写し先のフォルダ"},
      {{"backup", Q(target_.path()), "--state", Q(target_ / "none")},
       "velta.lst がありません"},
      {{"backup", "--state", Q(shared_.path())}, "DIR を指定してください"},
      {{"backup", "a", "b"}, "一つだけ"},
      {{"backup", "--bogus", "a"}, "bogus"},
  };
  for (const Case& c : cases) {
    result = RunTool(c.arguments);
    const std::string name = c.arguments.join(' ').toStdString();
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << name << result.err;
    EXPECT_EQ(result.out, "") << name;
  }
  EXPECT_EQ(target_.Entries().size(), 1u);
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

// A shared folder whose journal holds four changes, read in Japan's time:
//   1  2026-09-01 09:00:00  佐藤 adds 9,24
//   2  2026-09-01 10:00:00  山田 (a tab in the name) changes it
//   3  2026-09-02 09:00:00  the server deletes twelve lines of August
//   4  2026-09-02 10:00:00  a sort, no line added or removed
class VeltactlJournalTest : public ::testing::Test {
 protected:
  static constexpr std::int64_t kSeptemberFirst = 1788220800;  // 09:00 JST

  // A fixed zone makes the formatted times independent of the machine; tzset applies the new TZ to
  // mktime and localtime.
  void SetUp() override {
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    LineList august;
    for (int day = 1; day <= 12; ++day) {
      august.push_back("8," + std::to_string(day) + ",x");
    }
    Journal journal(folder_ / "velta.journal", Journal::Mode::kWrite);
    // The base is the list before the first record, so record 3 can remove all twelve lines.
    journal.SetBase(august);
    Append(journal, kSeptemberFirst, "佐藤", "入力画面", {"9,24,佐藤年休"}, {});
    Append(journal, kSeptemberFirst + 3600, "山\t田", "修正画面",
           {"9,24,佐藤午前出張"}, {"9,24,佐藤年休"});
    ChangeRecord tidy{0, kSeptemberFirst + 86400, "", "", "整理", {}, august};
    journal.Append(tidy);
    Append(journal, kSeptemberFirst + 90000, "佐藤", "並べ替え", {}, {});
    // The list as the four records leave it: only the line record 2 added.
    WriteBytes(folder_ / "velta.lst", EncodeCp932("9,24,佐藤午前出張\r\n"));
  }

  // Lines are stored in CP932, as the list file holds them; every record gets the same address.
  static void Append(Journal& journal, std::int64_t time, std::string member,
                     std::string road, const std::vector<std::string>& added,
                     const std::vector<std::string>& removed) {
    ChangeRecord record{0, time, member, "192.168.1.5", road, {}, {}};
    for (const std::string& line : added) {
      record.added.push_back(EncodeCp932(line));
    }
    for (const std::string& line : removed) {
      record.removed.push_back(EncodeCp932(line));
    }
    journal.Append(record);
  }

  // --state goes after the other arguments; the parser accepts options after positional ones.
  Result Tool(QStringList arguments) {
    arguments << "--state" << Q(folder_.path());
    return RunTool(arguments);
  }

  // The first field of every line of standard output.
  static std::vector<std::string> Ids(const std::string& out) {
    std::vector<std::string> ids;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
      ids.push_back(line.substr(0, line.find('\t')));
    }
    return ids;
  }

  TempFolder folder_;
};

// Newest first, with the fields separated by tabs. The tab inside a member name is printed as a
// space, and twelve removed lines show ten and a count of the rest.
TEST_F(VeltactlJournalTest, HistoryPrintsOneChangeALineNewestFirst) {
  const Result result = Tool({"history"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "4\t2026-09-02 10:00:00\t佐藤\t並べ替え\t192.168.1.5\t"
            "（行の増減なし）\n"
            "3\t2026-09-02 09:00:00\t\t整理\t\t"
            "－8,1,x / －8,2,x / －8,3,x / －8,4,x / －8,5,x / －8,6,x / "
            "－8,7,x / －8,8,x / －8,9,x / －8,10,x / …（ほか 2 行）\n"
            "2\t2026-09-01 10:00:00\t山 田\t修正画面\t192.168.1.5\t"
            "＋9,24,佐藤午前出張 / －9,24,佐藤年休\n"
            "1\t2026-09-01 09:00:00\t佐藤\t入力画面\t192.168.1.5\t"
            "＋9,24,佐藤年休\n");

  struct Case {
    QStringList arguments;
    std::vector<std::string> ids;
  };
  // --day matches with or without leading zeros. --since with a date alone means its midnight, and
  // a change exactly at the --since time is included (record 2).
  const Case kCases[] = {
      {{"--member", "佐藤"}, {"4", "1"}},
      {{"--day", "9/24"}, {"2", "1"}},
      {{"--day", "08/12"}, {"3"}},
      {{"--since", "2026-09-02"}, {"4", "3"}},
      {{"--since", "2026-09-01 10:00"}, {"4", "3", "2"}},
      {{"--limit", "2"}, {"4", "3"}},
      {{"--member", "佐藤", "--day", "9/24", "--limit", "5"}, {"1"}},
      {{"--member", "鈴木"}, {}},
  };
  for (const Case& c : kCases) {
    const Result filtered = Tool(QStringList{"history"} + c.arguments);
    const std::string name = c.arguments.join(' ').toStdString();
    EXPECT_EQ(filtered.status, 0) << name << filtered.err;
    EXPECT_EQ(Ids(filtered.out), c.ids) << name;
  }
  // No match prints nothing on out but says so on err, and still succeeds.
  EXPECT_NE(Tool({"history", "--member", "鈴木"})
                .err.find("該当する変更はありません"),
            std::string::npos);
}

// Arguments that are wrong, and what can be told without a server: each
// says why in Japanese and sends nothing (no server listens on port 1).
TEST_F(VeltactlJournalTest, RefusesWhatCannotBeDoneBeforeSendingAnything) {
  struct Case {
    QStringList arguments;
    int status;
    const char* out;  // a part of standard output
    const char* err;  // a part of standard error
  };
  // Record 1's added line was later replaced by record 2, so undo 1 has nothing it can send and
  // fails. Undo 4 has no lines and succeeds. Undo 2 with the default server stops at the missing
  // key before any connection. restore takes no date alone, no hour 25, and no time before the
  // first change. A time whose state equals the current list sends nothing and succeeds.
  const Case kCases[] = {
      {{"history", "extra"}, 1, "", "余分な引数"},
      {{"history", "--limit", "0"}, 1, "", "--limit は 1 以上"},
      {{"history", "--day", "2/30"}, 1, "", "--day は 月/日"},
      {{"history", "--day", "13/1"}, 1, "", "--day は 月/日"},
      {{"history", "--since", "2026-02-29"}, 1, "", "--since は"},
      {{"history", "--since", "yesterday"}, 1, "", "--since は"},
      {{"history", "--bogus"}, 1, "", "bogus"},
      {{"history", "--journal", "none.journal"},
       1,
       "",
       "変更履歴 none.journal がありません"},
      {{"undo"}, 1, "", "番号を指定してください"},
      {{"undo", "1", "2"}, 1, "", "一つだけ"},
      {{"undo", "x"}, 1, "", "1 以上の数"},
      {{"undo", "1", "--server", "host:0"}, 1, "", "--server は"},
      {{"undo", "1", "--server", ":701"}, 1, "", "--server は"},
      {{"undo", "99"}, 1, "", "変更 99 は変更履歴にありません"},
      // 9,24,佐藤年休 was changed by 2, and 2 replaced it: nothing to send.
      {{"undo", "1", "--server", "127.0.0.1:1"},
       1,
       "",
       "戻せませんでした: 9,24,佐藤年休"},
      {{"undo", "4", "--server", "127.0.0.1:1"}, 0, "戻すものはありません", ""},
      {{"undo", "2"}, 1, "", "velta.key がありません"},
      {{"restore"}, 1, "", "--at で戻す日時を指定してください"},
      {{"restore", "--at", "2026-09-01"}, 1, "", "--at は"},
      {{"restore", "--at", "2026-09-01 25:00"}, 1, "", "--at は"},
      {{"restore", "--at", "2026-09-01 08:59"},
       1,
       "",
       "戻せるのは 2026-09-01 09:00:00 以降"},
      {{"restore", "--at", "2026-09-02 10:00", "--server", "127.0.0.1:1"},
       0,
       "すでに 2026-09-02 10:00:00 の状態と同じです",
       ""},
  };
  for (const Case& c : kCases) {
    const Result result = Tool(c.arguments);
    const std::string name = c.arguments.join(' ').toStdString();
    EXPECT_EQ(result.status, c.status) << name;
    EXPECT_NE(result.out.find(c.out), std::string::npos) << name << result.out;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << name << result.err;
  }
  // An undo whose removed lines are all back sends nothing either.
  WriteBytes(
      folder_ / "velta.lst",
      EncodeCp932("8,1,x\r\n8,2,x\r\n8,3,x\r\n8,4,x\r\n8,5,x\r\n8,6,x\r\n"
                  "8,7,x\r\n8,8,x\r\n8,9,x\r\n8,10,x\r\n8,11,x\r\n"
                  "8,12,x\r\n"));
  const Result back = Tool({"undo", "3", "--server", "127.0.0.1:1"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_NE(back.out.find("はすでに元に戻っています"), std::string::npos);
}

// A shared folder of two members, 山田太郎 and 佐藤, with its key.
class VeltactlWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBytes(folder_ / "velta.lst", "");
    WriteBytes(folder_ / "user.dat", EncodeCp932("山田太郎\r\n佐藤\r\n"));
    // key_ is kept to compute the expected feed keys.
    key_ = CreateFolderKey(folder_.path());
  }

  Result Tool(QStringList arguments) {
    arguments << "--state" << Q(folder_.path());
    return RunTool(arguments);
  }

  // The installed program with `input` as its standard input.
  Result Program(const std::string& arguments, const std::string& input) {
    WriteBytes(io_ / "in", input);
    const std::string command =
        std::string("'") + VELTACTL_PROGRAM + "' " + arguments + " --state '" +
        folder_.path().string() + "' <'" + (io_ / "in").string() + "' >'" +
        (io_ / "out").string() + "' 2>'" + (io_ / "err").string() + "'";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            ReadBytes(io_ / "out"), ReadBytes(io_ / "err")};
  }

  // The installed program on a terminal: each of `lines` is typed once the
  // program has asked for it. Returns its status and all it showed.
  Result OnTerminal(const std::vector<std::string>& arguments,
                    const std::vector<std::string>& lines) {
    // forkpty gives the child a pseudo-terminal as its standard streams, so the program sees a
    // terminal. argv points into `words`, which stays alive until execv. If execv fails, the child
    // leaves by _exit so the test framework's exit handlers do not run in it.
    std::vector<std::string> words = {"veltactl"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    words.insert(words.end(), {"--state", folder_.path().string()});
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
      ::execv(VELTACTL_PROGRAM, argv.data());
      ::_exit(127);
    }
    EXPECT_GT(child, 0);
    std::string shown;
    std::size_t asked = 0;
    std::size_t typed = 0;
    for (;;) {
      // A guard against a program that waits forever, not a time limit.
      pollfd ready{terminal, POLLIN, 0};
      if (::poll(&ready, 1, 60000) <= 0) {
        ADD_FAILURE() << "veltactl does not answer: " << shown;
        ::kill(child, SIGKILL);
        break;
      }
      char buffer[256];
      const ssize_t n = ::read(terminal, buffer, sizeof buffer);
      // Once the child has ended and the terminal is closed, read returns 0 or fails (EIO), which
      // ends the loop.
      if (n <= 0) break;  // EIO: the program has ended
      shown.append(buffer, static_cast<std::size_t>(n));
      // Each prompt ends with ": "; type the next line after it.
      for (std::size_t at;
           (at = shown.find(": ", asked)) != std::string::npos;) {
        // asked moves past each prompt, so each prompt types at most one line and a prompt is
        // never answered twice.
        asked = at + 2;
        if (typed < lines.size()) {
          const std::string line = lines[typed++] + "\n";
          EXPECT_EQ(::write(terminal, line.data(), line.size()),
                    static_cast<ssize_t>(line.size()));
        }
      }
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A terminal merges both streams, so the same text is returned as out and err.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, shown, shown};
  }

  // A failed read fails the test and returns empty credentials so the test can go on.
  http::WebCredentials Credentials() {
    const http::WebCredentialsReading reading =
        http::ReadWebCredentials(folder_.path());
    EXPECT_TRUE(reading.credentials) << reading.problem;
    return reading.credentials.value_or(http::WebCredentials());
  }

  TempFolder folder_;
  TempFolder io_;
  FolderKey key_;
};

// The feed generations written first must survive both setting and removing the passphrase. Input
// has CR LF and a second line: only the first line without CR becomes the passphrase, and it must
// not appear in the file.
TEST_F(VeltactlWebTest, ThePassphraseFromStandardInputIsKeptOnlyAsItsHash) {
  http::WebCredentials before;
  before.feed_generations["佐藤"] = 7;
  http::WriteWebCredentials(folder_.path(), before);

  const Result set = Program("web-passphrase", "朝の会議は九時から\r\nnext\n");
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.out.find("合言葉を設定しました"), std::string::npos);
  const std::string file = ReadBytes(folder_ / "velta.web");
  EXPECT_EQ(file.find("朝の会議"), std::string::npos) << file;
  http::WebCredentials now = Credentials();
  EXPECT_TRUE(VerifyPassphrase(now.passphrase_hash, "朝の会議は九時から"));
  EXPECT_TRUE(http::CheckSignIn(now, "山田太郎", "朝の会議は九時から"));
  EXPECT_EQ(now.feed_generations, before.feed_generations);

  const Result removed = Tool({"web-passphrase", "--remove"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_NE(removed.out.find("見るだけ"), std::string::npos);
  now = Credentials();
  EXPECT_EQ(now.passphrase_hash, "");
  EXPECT_EQ(now.feed_generations, before.feed_generations);
}

// Setting a member's password before any passphrase exists succeeds with a note about it; only the
// hash is stored.
TEST_F(VeltactlWebTest, AMembersOwnPasswordIsSetAndRemoved) {
  const Result set = Program("web-password 佐藤", "sato-no-password\n");
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_NE(set.out.find("合言葉がまだない"), std::string::npos) << set.out;
  http::WebCredentials now = Credentials();
  ASSERT_EQ(now.passwords.count("佐藤"), 1u);
  EXPECT_EQ(ReadBytes(folder_ / "velta.web").find("sato-no-password"),
            std::string::npos);
  EXPECT_TRUE(VerifyPassphrase(now.passwords["佐藤"], "sato-no-password"));

  // Someone who left user.dat can still lose the password.
  WriteBytes(folder_ / "user.dat", EncodeCp932("山田太郎\r\n"));
  const Result removed = Tool({"web-password", "佐藤", "--remove"});
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_TRUE(Credentials().passwords.empty());
}

TEST_F(VeltactlWebTest, RefusedSecretsChangeNothing) {
  struct Case {
    const char* arguments;
    std::string input;
    const char* err;
  } cases[] = {
      {"web-passphrase", "short12\n", "8 文字以上"},
      {"web-passphrase", "", "空"},
      {"web-passphrase", "\n", "空"},
      {"web-passphrase", std::string(2000, 'x') + "\n", "長すぎます"},
      {"web-passphrase", "\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8\n", "UTF-8"},
      {"web-password 佐藤", "1234567\n", "8 文字以上"},
  };
  for (const Case& c : cases) {
    const Result result = Program(c.arguments, c.input);
    EXPECT_EQ(result.status, 1) << c.arguments << " " << c.input;
    EXPECT_NE(result.err.find(c.err), std::string::npos)
        << c.arguments << ": " << result.err;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.web"));
  }
}

// Two different entries are refused and nothing is written. Two equal entries are accepted after a
// second prompt, and the typed text never appears in what the terminal showed.
TEST_F(VeltactlWebTest, OnATerminalTheSecretIsAskedTwiceAndNotShown) {
  const Result differ =
      OnTerminal({"web-passphrase"}, {"first-passphrase", "other-passphrase"});
  EXPECT_EQ(differ.status, 1) << differ.out;
  EXPECT_NE(differ.out.find("二回の入力が違います"), std::string::npos)
      << differ.out;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.web"));

  const Result same = OnTerminal({"web-password", "山田太郎"},
                                 {"my-passphrase", "my-passphrase"});
  EXPECT_EQ(same.status, 0) << same.out;
  EXPECT_NE(same.out.find("もう一度"), std::string::npos) << same.out;
  EXPECT_EQ(same.out.find("my-passphrase"), std::string::npos) << same.out;
  EXPECT_TRUE(
      VerifyPassphrase(Credentials().passwords["山田太郎"], "my-passphrase"));
}

// The feed address depends on the folder key, the member and generation 1, and stays the same
// until revoked. A revoke makes a new address that in turn stays.
TEST_F(VeltactlWebTest, TheFeedAddressStaysUntilItIsRevoked) {
  const Result first = Tool({"feed-key", "山田太郎"});
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "/velta.ics?key=" + FeedKey(key_, "山田太郎", 1) + "\n");
  EXPECT_EQ(Tool({"feed-key", "山田太郎"}).out, first.out);

  const Result revoked = Tool({"feed-key", "山田太郎", "--revoke"});
  EXPECT_EQ(revoked.status, 0) << revoked.err;
  ASSERT_NE(revoked.out, first.out);
  EXPECT_EQ(Tool({"feed-key", "山田太郎"}).out, revoked.out);
  // "/velta.ics?key=" is 15 characters, so the key is the next 32.
  const std::string old_key = first.out.substr(15, 32);
  const std::string new_key = revoked.out.substr(15, 32);
  EXPECT_EQ(http::FindFeedMember(Credentials(), key_, old_key), std::nullopt);
  EXPECT_EQ(http::FindFeedMember(Credentials(), key_, new_key), "山田太郎");
  // Another member's address is another one.
  EXPECT_NE(Tool({"feed-key", "佐藤"}).out, first.out);
}

// Refusals for unknown or missing names and extra arguments, then a missing key, then a missing
// list; velta.web is never created.
TEST_F(VeltactlWebTest, RefusesWhatItCannotDoAndLeavesVeltaWebAlone) {
  struct Case {
    QStringList arguments;
    const char* err;
  } cases[] = {
      {{"web-password", "鈴木"}, "「鈴木」は user.dat にありません"},
      {{"web-password", "鈴木", "--remove"},
       "「鈴木」は user.dat にありません"},
      {{"web-password"}, "名前を指定してください"},
      {{"web-password", "佐藤", "山田太郎"}, "一つだけ"},
      {{"feed-key", "鈴木"}, "「鈴木」は user.dat にありません"},
      {{"feed-key"}, "名前を指定してください"},
      {{"web-passphrase", "extra"}, "余分な引数"},
      {{"web-passphrase", "--bogus"}, "bogus"},
  };
  for (const Case& c : cases) {
    const Result result = Tool(c.arguments);
    const std::string name = c.arguments.join(' ').toStdString();
    EXPECT_EQ(result.status, 1) << name;
    EXPECT_NE(result.err.find(c.err), std::string::npos) << name << result.err;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.web"));

  std::filesystem::remove(folder_ / "velta.key");
  const Result keyless = Tool({"feed-key", "佐藤"});
  EXPECT_EQ(keyless.status, 1);
  EXPECT_NE(keyless.err.find("velta.key がありません"), std::string::npos)
      << keyless.err;
  EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.web"));

  std::filesystem::remove(folder_ / "velta.lst");
  const Result nowhere = Tool({"feed-key", "佐藤"});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_NE(nowhere.err.find("velta.lst がありません"), std::string::npos);
}

// A velta.web that cannot be read or is broken stops every command before
// it reads a secret, and is never overwritten.
TEST_F(VeltactlWebTest, AnUnreadableOrBrokenVeltaWebIsNamedAndKept) {
  // A directory in the file's place makes velta.web unreadable for every command.
  std::filesystem::create_directory(folder_ / "velta.web");
  for (const char* arguments :
       {"web-passphrase", "web-passphrase --remove", "web-password 佐藤",
        "feed-key 佐藤", "feed-key 佐藤 --revoke"}) {
    const Result result = Program(arguments, "a-good-passphrase\n");
    EXPECT_EQ(result.status, 1) << arguments;
    EXPECT_NE(result.err.find("velta.web を読めません（"), std::string::npos)
        << arguments << ": " << result.err;
    EXPECT_EQ(result.out, "") << arguments;
  }
  EXPECT_TRUE(std::filesystem::is_directory(folder_ / "velta.web"));

  std::filesystem::remove(folder_ / "velta.web");
  WriteBytes(folder_ / "velta.web", "passphrase\tplain-text\n");
  const Result broken = Program("web-passphrase", "a-good-passphrase\n");
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("velta.web が壊れています（1 行目）"),
            std::string::npos)
      << broken.err;
  EXPECT_EQ(ReadBytes(folder_ / "velta.web"), "passphrase\tplain-text\n");
}

}  // namespace
}  // namespace velta
