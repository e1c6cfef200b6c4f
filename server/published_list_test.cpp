#include "server/published_list.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>

#include "schedule/file_error.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::FaultyFileSystem;
using testing::TempFolder;
using testing::WriteBytes;

TEST(PublishedListTest, ReadsTheListAgainOnlyWhenItChanged) {
  TempFolder folder;
  FaultyFileSystem files;
  int reads = 0;
  files.fail_read = [&](const std::filesystem::path& p) {
    reads += p.filename() == "velta.lst";
    return false;
  };
  PublishedList list(files);
  list.SetFolder(folder.path());
  list.Refresh();  // no file yet: an empty list
  EXPECT_TRUE(list.Loaded());
  EXPECT_EQ(reads, 0);

  WriteBytes(folder / "velta.lst", "1,1,a\r\n");
  list.Refresh();
  list.Refresh();
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(list.Lines(), LineList{"1,1,a"});
  EXPECT_EQ(list.Commit({"2,1,b", "1,1,a"}), (LineList{"1,1,a", "2,1,b"}));
  list.Refresh();  // its own write is no change
  EXPECT_EQ(reads, 1);

  WriteBytes(folder / "velta.lst", "3,3,hand\r\n");
  list.Refresh();
  EXPECT_EQ(list.Lines(), LineList{"3,3,hand"});
  // A list that exists but cannot be read keeps what is held.
  files.fail_read = testing::Named("velta.lst");
  files.error_number = EACCES;
  std::filesystem::remove(folder / "velta.lst");
  WriteBytes(folder / "velta.lst", "4,4,x\r\n");
  EXPECT_THROW(list.Refresh(), FileError);
  EXPECT_EQ(list.Lines(), LineList{"3,3,hand"});
}

TEST(PublishedListTest, TakesEachProposalOnce) {
  TempFolder folder;
  WriteBytes(folder / "velta.tmp", "9,9,left over\r\n");
  PublishedList list;
  list.SetFolder(folder.path());
  list.SkipCurrentProposal();
  EXPECT_FALSE(list.ReadProposal());

  WriteBytes(folder / "velta.tmp", "5,5,new\r\n");
  ASSERT_TRUE(list.ReadProposal());
  // Not yet published (say the write failed): still offered.
  const std::optional<LineList> again = list.ReadProposal();
  ASSERT_TRUE(again);
  list.Commit(*again);
  EXPECT_FALSE(list.ReadProposal());
}

TEST(RemoveStaleTemporariesTest, RemovesOnlyOldLeftoversOfOurNames) {
  TempFolder folder;
  const std::time_t old = std::time(nullptr) - 3600;
  for (const char* name :
       {".velta.lst.Ab12Cd", ".user.dat.xyzXYZ", ".velta.lst.young1",
        ".other.txt.Ab12Cd", ".velta.lst.toolong1", "velta.lst"}) {
    WriteBytes(folder / name, "x");
    if (std::string(name) != ".velta.lst.young1") {
      const utimbuf times{old, old};
      ::utime((folder / name).c_str(), &times);
    }
  }
  EXPECT_EQ(RemoveStaleTemporaries(folder.path(), 600), 2);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{
                                  ".other.txt.Ab12Cd", ".velta.lst.toolong1",
                                  ".velta.lst.young1", "velta.lst"}));
}

}  // namespace
}  // namespace velta
