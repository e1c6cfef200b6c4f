/*
 * Tests ScheduleReloader against FakeScheduleViews and a temporary folder. The cases cover which
 * views each window event loads and whether OnListCopied fires, how holiday lines are copied from
 * the month view, and that a failed read leaves every view unchanged. They also check that a
 * prefetched list serves exactly one load, and that unreadable lines are reported once per
 * content. A last test checks the ten-line limit of the malformed-line description.
 */
#include "client/common/schedule_reloader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/common/field_text.h"
#include "client/common/main_window_fakes.h"
#include "schedule/file_error.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using ::testing::ElementsAre;
using testing::FakeScheduleViews;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;
using enum ScheduleView;

// Marks a view that an event did not touch: a view still holding this line after the event was not
// loaded.
const LineList kOld = {"1,1,old"};

class ScheduleReloaderTest : public ::testing::Test {
 protected:
  // Every view starts with kOld, and the month view's holiday lines differ from the week and day
  // views', so a test can tell whose holidays a view received; the callbacks record each copy and
  // each report.
  ScheduleReloaderTest() {
    for (auto& view : views_.views) view.special = kOld;
    views_.Get(kMonth).holiday = {"1,1,元旦", "2,11,建国の日"};
    views_.Get(kWeek).holiday = {"1,15,成人の日"};
    views_.Get(kDay).holiday = {"1,15,成人の日"};
    reloader_.OnListCopied = [this](const LineList& lines) {
      copied_.push_back(lines);
    };
    reloader_.OnMalformedLines = [this](const std::string& message) {
      reports_.push_back(message);
    };
  }

  void WriteList(std::string_view bytes) {
    WriteBytes(folder_ / "velta.lst", bytes);
  }
  const LineList& Lines(ScheduleView view) {
    return views_.SpecialDayList(view);
  }

  TempFolder folder_;
  FakeScheduleViews views_;
  // Declared after views_ and folder_, so both exist when the reloader is built from them.
  ScheduleReloader reloader_{views_, folder_.path()};
  std::vector<LineList> copied_;
  std::vector<std::string> reports_;
};

TEST_F(ScheduleReloaderTest, EachEventLoadsItsViews) {
  const LineList kNew = {"5,3,山田年休", "12,24,佐藤出張"};
  struct Case {
    const char* name;
    void (ScheduleReloader::*event)();
    bool month, week, day;
    bool copies;
  };
  // One row per event: whether the month, week and day views take the new list, and whether
  // OnListCopied receives it.
  const Case kCases[] = {
      {"created", &ScheduleReloader::WindowCreated, true, true, false, false},
      {"connected", &ScheduleReloader::Connected, true, true, true, false},
      {"broadcast", &ScheduleReloader::BroadcastReceived, true, true, true,
       true},
      {"tray", &ScheduleReloader::TrayRestored, true, true, true, false},
      {"deletion", &ScheduleReloader::MaintenanceDone, true, true, true, false},
      {"sort", &ScheduleReloader::ReloadWeekStrip, false, true, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Reset for each case, so a view loaded by an earlier case cannot pass as loaded by this one.
    for (auto& view : views_.views) view.special = kOld;
    copied_.clear();
    // Written with CRLF endings; the views receive the lines without them, as kNew shows.
    WriteList("5,3,山田年休\r\n12,24,佐藤出張\r\n");
    (reloader_.*c.event)();
    EXPECT_EQ(Lines(kMonth), c.month ? kNew : kOld);
    EXPECT_EQ(Lines(kWeek), c.week ? kNew : kOld);
    EXPECT_EQ(Lines(kDay), c.day ? kNew : kOld);
    EXPECT_EQ(copied_,
              c.copies ? std::vector<LineList>{kNew} : std::vector<LineList>{});
  }
}

TEST_F(ScheduleReloaderTest, HolidayListsFollowTheMonthView) {
  WriteList("");
  // Even an empty list loads; the week view then holds the month view's holidays, while the day
  // view keeps its own.
  reloader_.WindowCreated();
  EXPECT_EQ(views_.HolidayList(kWeek), views_.HolidayList(kMonth));
  EXPECT_EQ(views_.HolidayList(kDay), LineList{"1,15,成人の日"});
  EXPECT_EQ(views_.Date(kMonth), JuliusToDate(views_.today));

  // Clearing the week view's holidays makes the copy made by Connected visible, since after
  // WindowCreated they already matched.
  views_.Get(kWeek).holiday = {};
  reloader_.Connected();
  EXPECT_EQ(views_.HolidayList(kWeek), views_.HolidayList(kMonth));
  EXPECT_EQ(views_.HolidayList(kDay), views_.HolidayList(kMonth));
}

// Nothing is written to the fresh folder, so each event's read fails; the views, the month view's
// date and the copy callback must all stay as they were.
TEST_F(ScheduleReloaderTest, AMissingListChangesNothing) {
  const auto events = {
      &ScheduleReloader::WindowCreated, &ScheduleReloader::Connected,
      &ScheduleReloader::BroadcastReceived, &ScheduleReloader::TrayRestored};
  for (auto event : events) {
    EXPECT_THROW((reloader_.*event)(), FileError);
  }
  for (ScheduleView view : {kMonth, kWeek, kDay}) {
    EXPECT_EQ(Lines(view), kOld);
  }
  EXPECT_EQ(views_.Date(kMonth), (CivilDate{2000, 1, 1}));
  EXPECT_THAT(copied_, IsEmpty());
  EXPECT_TRUE(reloader_.LoadFailed());
}

// The list read ahead while the window builds: the next load takes it, its
// bad lines are told then, and the loads after it read the file again.
TEST_F(ScheduleReloaderTest, APrefetchedListIsTheNextLoad) {
  WriteList("5,3,a\r\nabc\r\n");
  reloader_.Prefetch();
  reloader_.WindowCreated();
  EXPECT_EQ(Lines(kMonth), (LineList{"5,3,a", "abc"}));
  EXPECT_EQ(Lines(kWeek), (LineList{"5,3,a", "abc"}));
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_THAT(reports_[0], HasSubstr("2行目: abc"));
  EXPECT_FALSE(reloader_.LoadFailed());
  // The prefetched list is used once; Connected reads the file again and finds the new content.
  WriteList("6,1,b\r\n");
  reloader_.Connected();
  EXPECT_EQ(Lines(kDay), LineList{"6,1,b"});

  // A list that could not be read fails the next load, as a read there.
  std::filesystem::remove(folder_ / "velta.lst");
  // The file is gone before the prefetch, so the read's failure surfaces at the next load, and the
  // day view keeps its list.
  reloader_.Prefetch();
  EXPECT_THROW(reloader_.TrayRestored(), FileError);
  EXPECT_TRUE(reloader_.LoadFailed());
  EXPECT_EQ(Lines(kDay), LineList{"6,1,b"});

  // A list read ahead before the window existed is taken the same way,
  // once, even when the file changed since.
  WriteList("7,7,c\r\n");
  std::shared_future<SharedDayList> ahead = ReadListAhead(folder_.path());
  // Waiting makes the read finish before the file is rewritten, so the list read ahead holds
  // 7,7,c.
  ahead.wait();
  WriteList("8,8,d\r\n");
  reloader_.Prefetch(ahead);
  reloader_.WindowCreated();
  EXPECT_EQ(Lines(kMonth), LineList{"7,7,c"});
  // The list read ahead is used only once, so this load reads 8,8,d from the file.
  reloader_.Connected();
  EXPECT_EQ(Lines(kMonth), LineList{"8,8,d"});
}

TEST_F(ScheduleReloaderTest, OpenedLinesGoToAllThreeViews) {
  reloader_.ShowOpenedLines({"3,3,opened"});
  for (ScheduleView view : {kMonth, kWeek, kDay}) {
    EXPECT_EQ(Lines(view), LineList{"3,3,opened"});
  }
}

TEST_F(ScheduleReloaderTest, UnreadableLinesAreReportedOncePerDistinctLine) {
  WriteList(ToFileText("5,3,山田会議,資料\r\nabc\r\n\r\n5,3,ok\r\n"));
  reloader_.Connected();
  reloader_.BroadcastReceived();
  reloader_.TrayRestored();
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_THAT(reports_[0], HasSubstr("1行目: 5,3,山田会議,資料"));
  EXPECT_THAT(reports_[0], HasSubstr("2行目: abc"));
  EXPECT_THAT(reports_[0], ::testing::Not(HasSubstr("3行目")));

  // Other members' changes around a known bad line tell nothing new.
  WriteList("abc\r\n5,3,ok\r\n6,1,new\r\n");
  // These contents contain only bad lines already reported, so no further report follows.
  reloader_.BroadcastReceived();
  WriteList("5,3,ok\r\n");
  reloader_.BroadcastReceived();
  WriteList("abc\r\n");
  reloader_.BroadcastReceived();
  EXPECT_EQ(reports_.size(), 1u);
  // A bad line of another content is news.
  reloader_.ShowOpenedLines({"x,1,bad", "abc"});
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_THAT(reports_[1], HasSubstr("1行目: x,1,bad"));
}

TEST(MalformedLinesTest, DescribesAtMostTenLines) {
  // Fourteen bad lines and one good one: the first ten are listed, and the other four are counted.
  LineList lines(14, "abc");
  lines.push_back("1,2,fine");
  const auto found = FindMalformedLines(lines);
  ASSERT_EQ(found.size(), 14u);
  const std::string text = DescribeMalformedLines(found);
  EXPECT_THAT(text, HasSubstr("10行目: abc"));
  EXPECT_THAT(text, ::testing::Not(HasSubstr("11行目")));
  EXPECT_THAT(text, HasSubstr("ほかに 4 行あります。"));
}

}  // namespace
}  // namespace velta
