#include "server/published_list.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <utime.h>

#include <ctime>

#include "schedule/file_error.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::FaultyFileSystem;
using testing::TempFolder;
using testing::ReadBytes;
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

TEST(RemoveLeftTemporariesTest, RemovesLeftoversOfOurNamesThatNobodyHolds) {
  TempFolder folder;
  for (const char* name :
       {".velta.lst.Ab12Cd", ".user.dat.xyzXYZ", ".velta.key.k3yK3y",
        ".other.txt.Ab12Cd", ".velta.lst.toolong1", "velta.lst"}) {
    WriteBytes(folder / name, "x");
  }
  // A write in progress: written, not yet renamed.
  FileSystem& files = FileSystem::Default();
  const std::filesystem::path writing =
      files.WriteTemporary(folder / "velta.lst", "1,1,x\r\n");
  EXPECT_EQ(RemoveLeftTemporaries(folder.path()), 3);
  std::vector<std::string> expected = {
      ".other.txt.Ab12Cd", ".velta.lst.toolong1",
      writing.filename().string(), "velta.lst"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder.Entries(), expected);
  // The write goes on as if nothing happened.
  files.Rename(writing, folder / "velta.lst");
  EXPECT_EQ(ReadBytes(folder / "velta.lst"), "1,1,x\r\n");
  // A program that dies between writing and renaming leaves its
  // temporary, but no lock on it.
  const pid_t child = ::fork();
  if (child == 0) {
    files.WriteTemporary(folder / "user.dat", "x");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(folder.Entries().size(), 4u);
  EXPECT_EQ(RemoveLeftTemporaries(folder.path()), 1);
  EXPECT_EQ(folder.Entries().size(), 3u);
}

}  // namespace
}  // namespace velta
