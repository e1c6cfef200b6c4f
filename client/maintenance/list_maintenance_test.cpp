/*
 * Tests ListMaintenance against a temporary folder that holds velta.lst. ScriptedPrompts answers
 * confirmations and file choices from queues, and FakeViews stands in for the main window's three
 * views. Each test checks the questions asked in order, the view calls logged ("week", "all",
 * "show", "send"), the ListChange sent, and the files written (velta.tmp, velta.bak or a chosen
 * save file), while velta.lst is left as it was. A last test checks how PresetsForMonth turns the
 * week strip's month into the two deletion boxes.
 */
#include "client/maintenance/list_maintenance.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <stdexcept>

#include "schedule/file_error.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::FaultyFileSystem;
using testing::Named;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Answers from scripts and records what was asked.
class ScriptedPrompts : public MaintenancePrompts {
 public:
  // Every question is recorded, and its answer is the next entry of `yes`.
  bool Confirm(const std::string& question) override {
    asked.push_back(question);
    return Next(yes);
  }
  void Inform(const std::string& message) override { asked.push_back(message); }
  std::optional<std::filesystem::path> ChooseFileToOpen(
      const ListFileChoice& choice) override {
    // Records the filter and suffix joined by "|" so a test can compare the exact dialog filter.
    // The starting directory is kept separately in last_directory.
    asked.push_back("open:" + choice.filter + "|" + choice.default_suffix);
    last_directory = choice.directory;
    return Next(files);
  }
  std::optional<std::filesystem::path> ChooseFileToSave(
      const ListFileChoice& choice) override {
    asked.push_back("save:" + choice.filter + "|" + choice.default_suffix);
    last_directory = choice.directory;
    return Next(files);
  }

  std::deque<bool> yes;
  // A nullopt entry stands for a file dialog the user cancelled.
  std::deque<std::optional<std::filesystem::path>> files;
  std::vector<std::string> asked;
  std::filesystem::path last_directory;

 private:
  template <typename T>
  static T Next(std::deque<T>& queue) {
    // Throwing instead of returning a default makes a test fail whenever the code asks more
    // questions than the script expects.
    if (queue.empty()) throw std::logic_error("unscripted prompt");
    T answer = queue.front();
    queue.pop_front();
    return answer;
  }
};

// The three views of the main window, reduced to their lists.
struct FakeViews {
  explicit FakeViews(const std::filesystem::path& list_file) {
    // Backup and save write whatever this returns, so tests control the written lines by setting
    // week_strip.
    views.week_strip_lines = [this] { return week_strip; };
    // Reloads only the week strip from the list file. reload_views below also copies it into the
    // month and day views.
    views.reload_week_strip = [this, list_file] {
      week_strip = LoadLines(list_file);
      log.push_back("week");
    };
    views.reload_views = [this, list_file] {
      week_strip = LoadLines(list_file);
      month_view = day_view = week_strip;
      log.push_back("all");
    };
    // Puts the given lines into all three views at once, as opening a file does.
    views.show_lines = [this](const LineList& lines) {
      day_view = week_strip = month_view = lines;
      log.push_back("show");
    };
    // Only the change is recorded; the lines from before the change are ignored.
    views.send_change = [this](const ListChange& change, const LineList&) {
      sent.push_back(change);
      log.push_back("send");
    };
  }
  std::vector<ListChange> sent;
  LineList week_strip, month_view, day_view;
  std::vector<std::string> log;
  MaintenanceViews views;
};

class ListMaintenanceTest : public ::testing::Test {
 protected:
  // folder_ is declared before maintenance_ and views_, so it is constructed first and its path
  // exists when they use it.
  ListMaintenanceTest() : maintenance_(folder_.path()), views_(ListFile()) {}
  std::filesystem::path ListFile() const { return folder_ / "velta.lst"; }

  TempFolder folder_;
  ListMaintenance maintenance_;
  ScriptedPrompts prompts_;
  FakeViews views_;
};

TEST_F(ListMaintenanceTest, SortAsksThenHasTheServerSort) {
  // Expected order after the sort: "01,05" becomes "1,5", and months compare as numbers, so 10
  // comes after 2: 1,5 then 1,15 then 2,3 then 10,1.
  const char kUnsorted[] = "10,1,Abe\r\n2,3,Ito\r\n1,15,Ueda\r\n01,05,Oda\r\n";
  WriteBytes(ListFile(), kUnsorted);
  views_.month_view = {"kept"};
  // The first No returns with nothing logged. The Yes writes the sorted proposal to velta.tmp,
  // sends an empty ListChange for the server to sort, and leaves velta.lst untouched.
  prompts_.yes = {false, true};
  maintenance_.Sort(prompts_, views_.views);
  EXPECT_TRUE(views_.log.empty());

  maintenance_.Sort(prompts_, views_.views);
  EXPECT_EQ(ReadBytes(ListFile()), kUnsorted);
  EXPECT_EQ(ReadBytes(folder_ / "velta.tmp"),
            "1,5,Oda\r\n1,15,Ueda\r\n2,3,Ito\r\n10,1,Abe\r\n");
  EXPECT_EQ(views_.log, std::vector<std::string>{"send"});
  EXPECT_EQ(views_.sent, std::vector<ListChange>{ListChange{}});
  EXPECT_EQ(prompts_.asked,
            (std::vector<std::string>{"ソートを開始しますか？",
                                      "ソートを開始しますか？"}));
}

TEST_F(ListMaintenanceTest, BackupAndSaveWriteTheWeekStripLines) {
  // The non-ASCII bytes are written unchanged, and each line gets a CRLF ending.
  views_.week_strip = {"5,3,\x8e\x52\x93\x63", "6,1,Abe"};
  const std::string kWritten = "5,3,\x8e\x52\x93\x63\r\n6,1,Abe\r\n";
  // The declined backup creates no file. The accepted one writes velta.bak and then informs the
  // user with the file's name.
  prompts_.yes = {false, true};
  maintenance_.CreateBackup(prompts_, views_.views);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.bak"));
  maintenance_.CreateBackup(prompts_, views_.views);
  EXPECT_EQ(ReadBytes(folder_ / "velta.bak"), kWritten);
  EXPECT_EQ(prompts_.asked,
            (std::vector<std::string>{"バックアップ[velta.bak]を作成しますか？",
                                      "バックアップ[velta.bak]を作成しますか？",
                                      "[velta.bak]を作成しました。"}));

  prompts_.asked.clear();
  // The cancelled save writes nothing. The second save writes the same week strip lines to the
  // chosen name and does not create velta.lst.
  prompts_.files = {std::nullopt, folder_ / "mine.lst"};
  maintenance_.SaveListFile(prompts_, views_.views);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "mine.lst"));
  maintenance_.SaveListFile(prompts_, views_.views);
  EXPECT_EQ(ReadBytes(folder_ / "mine.lst"), kWritten);
  EXPECT_EQ(prompts_.asked[0],
            "save:*.lst（予定リスト） (*.lst);;*.*（すべて） (*)|lst");
  EXPECT_EQ(prompts_.last_directory, folder_.path());
  EXPECT_FALSE(std::filesystem::exists(ListFile()));
}

TEST_F(ListMaintenanceTest, FailedBackupSaysNothingWasCreated) {
  // Writing velta.bak fails with EACCES. The FileError escapes CreateBackup before Inform runs, so
  // only the confirmation is recorded.
  FaultyFileSystem file_system;
  file_system.fail_write = Named("velta.bak");
  file_system.error_number = EACCES;
  ListMaintenance maintenance(folder_.path(), file_system);
  views_.week_strip = {"1,1,x"};
  prompts_.yes = {true};
  EXPECT_THROW(maintenance.CreateBackup(prompts_, views_.views), FileError);
  EXPECT_EQ(prompts_.asked.size(), 1u);  // no "created" message
}

TEST_F(ListMaintenanceTest, OpenReplacesTheWholeListAfterTwoYes) {
  WriteBytes(ListFile(), "3,3,published\r\n");
  // other.lst uses LF endings. The loaded lines have no line endings, and velta.tmp gets CRLF.
  WriteBytes(folder_ / "other.lst", "7,7,opened\n12,24,Sato\n");
  // Trace of the calls. Call 1: No to the warning (asked[0]). Call 2: Yes, then the dialog is
  // cancelled (asked[1], asked[2]). Call 3: Yes, other.lst is chosen, then No to the replace
  // question (asked[3] to asked[5]). Call 4: Yes, file, Yes. Call 5: Yes and none.lst, which
  // throws.
  prompts_.yes = {false, true, true, false, true, true, true};
  prompts_.files = {std::nullopt, folder_ / "other.lst", folder_ / "other.lst",
                    folder_ / "none.lst"};
  maintenance_.OpenListFile(prompts_, views_.views);  // No
  maintenance_.OpenListFile(prompts_, views_.views);  // Yes, cancelled
  maintenance_.OpenListFile(prompts_, views_.views);  // Yes, file, No
  EXPECT_TRUE(views_.log.empty());
  EXPECT_EQ(prompts_.asked[5], ReplaceListQuestion("other.lst"));
  maintenance_.OpenListFile(prompts_, views_.views);
  EXPECT_EQ(views_.week_strip, (LineList{"7,7,opened", "12,24,Sato"}));
  // Opening shows the lines in the views and sends a ReplaceAll. It does not reload from
  // velta.lst, which keeps its old content.
  EXPECT_EQ(views_.log, (std::vector<std::string>{"show", "send"}));
  EXPECT_EQ(views_.sent.back(),
            ListChange::ReplaceAll({"7,7,opened", "12,24,Sato"}));
  EXPECT_EQ(ReadBytes(ListFile()), "3,3,published\r\n");
  EXPECT_EQ(ReadBytes(folder_ / "velta.tmp"), "7,7,opened\r\n12,24,Sato\r\n");
  EXPECT_EQ(prompts_.asked[0], "ファイルを読み込むと戻せません。いいですか？");
  EXPECT_EQ(prompts_.asked[2],
            "open:*.lst（予定リスト） (*.lst);;*.*（すべてのファイル） "
            "(*)|lst");

  // An unreadable file leaves the views as they were and sends nothing.
  EXPECT_THROW(maintenance_.OpenListFile(prompts_, views_.views), FileError);
  // The failed open added nothing to the two log entries from the successful open.
  EXPECT_EQ(views_.log.size(), 2u);

  // The backup writes the opened lines.
  prompts_.yes = {true};
  // The backup takes the week strip, which now holds the opened lines rather than velta.lst.
  maintenance_.CreateBackup(prompts_, views_.views);
  EXPECT_EQ(ReadBytes(folder_ / "velta.bak"), "7,7,opened\r\n12,24,Sato\r\n");
}

TEST_F(ListMaintenanceTest, UnreadableLinesAreListedThenRemovedByTheServer) {
  WriteBytes(ListFile(), "5,3,ok\r\nabc\r\n5,3,a,b\r\n\r\n");
  prompts_.yes = {false, true};
  maintenance_.RemoveUnreadableLines(prompts_, views_.views);  // No
  EXPECT_TRUE(views_.sent.empty());
  EXPECT_NE(prompts_.asked[0].find("2行目: abc"), std::string::npos);
  EXPECT_NE(prompts_.asked[0].find("3行目: 5,3,a,b"), std::string::npos);
  maintenance_.RemoveUnreadableLines(prompts_, views_.views);
  ListChange expected;
  // Each unreadable line becomes a kRemove step carrying its text.
  expected.steps = {{ChangeStep::Op::kRemove, "abc", 0},
                    {ChangeStep::Op::kRemove, "5,3,a,b", 0}};
  EXPECT_EQ(views_.sent, std::vector<ListChange>{expected});
  EXPECT_EQ(ReadBytes(folder_ / "velta.tmp"), "5,3,ok\r\n\r\n");

  // The yes queue is empty here, so any Confirm would throw. With only readable lines the user is
  // just informed, and nothing is sent.
  WriteBytes(ListFile(), "5,3,ok\r\n");
  maintenance_.RemoveUnreadableLines(prompts_, views_.views);
  EXPECT_EQ(prompts_.asked.back(), kNoUnreadableLinesMessage);
  EXPECT_EQ(views_.sent.size(), 1u);
}

TEST_F(ListMaintenanceTest, MonthDeletionTable) {
  // The list mixes an empty line, an unpadded month and a zero-padded "01,31".
  const std::string kList =
      "1,5,Oda\r\n\r\n10,1,Abe\r\n11,3,Ito\r\n12,1,Sato\r\n01,31,Ueda\r\n"
      "2,3,Ito\r\n";
  struct Case {
    const char* name;
    bool keep;
    int month;
    const char* result;
  };
  // Both operations write a sorted result. Deleting keeps the empty line first and normalises
  // "01,31" to "1,31". Keeping a month drops empty lines, and keeping a month with no entries
  // leaves an empty file. Deleting a month that has no lines still writes the sorted list.
  const Case kCases[] = {
      {"delete-january-keeps-10-11-12", false, 1,
       "\r\n2,3,Ito\r\n10,1,Abe\r\n11,3,Ito\r\n12,1,Sato\r\n"},
      {"delete-december", false, 12,
       "\r\n1,5,Oda\r\n1,31,Ueda\r\n2,3,Ito\r\n10,1,Abe\r\n11,3,Ito\r\n"},
      {"keep-january-drops-empty-lines", true, 1, "1,5,Oda\r\n1,31,Ueda\r\n"},
      {"keep-month-without-lines-empties", true, 5, ""},
      {"delete-month-without-lines-sorts", false, 5,
       "\r\n1,5,Oda\r\n1,31,Ueda\r\n2,3,Ito\r\n10,1,Abe\r\n11,3,Ito\r\n"
       "12,1,Sato\r\n"},
  };
  for (const Case& c : kCases) {
    WriteBytes(ListFile(), kList);
    // Cleared for each case so that exactly one change is expected per operation.
    views_.sent.clear();
    if (c.keep) {
      maintenance_.KeepOnlyMonth(c.month, views_.views);
    } else {
      maintenance_.DeleteMonth(c.month, views_.views);
    }
    // The proposal for an older server; velta.lst is the server's.
    EXPECT_EQ(ReadBytes(folder_ / "velta.tmp"), c.result) << c.name;
    EXPECT_EQ(ReadBytes(ListFile()), kList) << c.name;
    EXPECT_EQ(
        views_.sent,
        std::vector<ListChange>{c.keep ? ListChange::KeepOnlyMonth(c.month)
                                       : ListChange::DeleteMonth(c.month)})
        << c.name;
  }
}

TEST_F(ListMaintenanceTest, MonthDeletionFailuresTouchNothing) {
  WriteBytes(ListFile(), "1,5,Oda\r\n");
  // Months outside 1 to 12 throw invalid_argument from both operations, before anything is sent or
  // reloaded.
  for (int month : {0, 13, -1}) {
    EXPECT_THROW(maintenance_.DeleteMonth(month, views_.views),
                 std::invalid_argument);
    EXPECT_THROW(maintenance_.KeepOnlyMonth(month, views_.views),
                 std::invalid_argument);
  }
  std::filesystem::remove(ListFile());
  // Without a list file the deletion throws FileError and does not create velta.lst.
  EXPECT_THROW(maintenance_.DeleteMonth(1, views_.views), FileError);
  EXPECT_FALSE(std::filesystem::exists(ListFile()));
  EXPECT_TRUE(views_.log.empty());
}

TEST(MonthDeletionPresetsTest, UpperBoxOffersThePreviousMonth) {
  struct Case {
    int week_strip_month;
    MonthDeletionPresets presets;
  };
  // The delete box gets the month before the week strip's month, wrapping from January to
  // December, and the keep box gets the month itself. A month of 0 acts as January and 13 acts as
  // December.
  const Case kCases[] = {
      {1, {12, 1}},  // December, the month before January
      {2, {1, 2}},    {7, {6, 7}},
      {12, {11, 12}}, {0, {12, 1}},  // out of range: brought into 1 to 12
      {13, {11, 12}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PresetsForMonth(c.week_strip_month), c.presets)
        << c.week_strip_month;
  }
}

}  // namespace
}  // namespace velta
