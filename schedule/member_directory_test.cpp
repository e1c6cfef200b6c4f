/*
 * Tests MemberDirectory's edits, its file format and its failure behavior, checking each time that
 * names and addresses stay paired. Edits are tested in memory on a three-member list. File tests
 * use a temporary folder, hand-written uneven files, and a file system that fails one named write.
 */
#include "schedule/member_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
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

// Three members added in order, giving positions 0 to 2 for the insert and delete cases.
MemberDirectory ThreeMembers() {
  MemberDirectory members;
  members.Add("abe", "pc-abe");
  members.Add("ito", "192.168.1.12");
  members.Add("oda", "pc-oda");
  return members;
}

TEST(MemberDirectoryTest, AddNeedsBothTextsInsertOnlyTheName) {
  MemberDirectory members;
  EXPECT_FALSE(members.Add("abe", ""));
  EXPECT_FALSE(members.Add("", "pc-abe"));
  EXPECT_EQ(members.size(), 0u);
  EXPECT_FALSE(members.Insert(std::nullopt, "", "pc-abe"));
  EXPECT_TRUE(members.Insert(std::nullopt, "abe", ""));
  EXPECT_EQ(members.names(), LineList{"abe"});
  EXPECT_EQ(members.addresses(), LineList{""});
}

TEST(MemberDirectoryTest, InsertAndDeleteKeepPairsAligned) {
  struct Case {
    const char* name;
    std::optional<size_t> selected;
    LineList names;
    LineList addresses;
  };
  // Insert puts the new pair before the one at the selected position. No selection, or a position
  // past the end (7 of 3), appends.
  const Case kInsert[] = {
      {"at-third",
       2,
       {"abe", "ito", "ueda", "oda"},
       {"pc-abe", "192.168.1.12", "pc-ueda", "pc-oda"}},
      {"at-first",
       0,
       {"ueda", "abe", "ito", "oda"},
       {"pc-ueda", "pc-abe", "192.168.1.12", "pc-oda"}},
      {"nothing-selected-appends",
       std::nullopt,
       {"abe", "ito", "oda", "ueda"},
       {"pc-abe", "192.168.1.12", "pc-oda", "pc-ueda"}},
      {"past-the-end-appends",
       7,
       {"abe", "ito", "oda", "ueda"},
       {"pc-abe", "192.168.1.12", "pc-oda", "pc-ueda"}},
  };
  for (const Case& c : kInsert) {
    MemberDirectory members = ThreeMembers();
    EXPECT_TRUE(members.Insert(c.selected, "ueda", "pc-ueda")) << c.name;
    EXPECT_EQ(members.names(), c.names) << c.name;
    EXPECT_EQ(members.addresses(), c.addresses) << c.name;
  }

  MemberDirectory members = ThreeMembers();
  EXPECT_FALSE(members.Delete(std::nullopt));
  // Position 3 is one past the last member, so it is refused just like no selection.
  EXPECT_FALSE(members.Delete(3));
  EXPECT_EQ(members.size(), 3u);
  EXPECT_TRUE(members.Delete(1));
  EXPECT_EQ(members.names(), (LineList{"abe", "oda"}));
  EXPECT_EQ(members.addresses(), (LineList{"pc-abe", "pc-oda"}));
}

TEST(MemberDirectoryTest, DuplicateNamesKeepTheirOwnAddresses) {
  MemberDirectory members;
  members.Add("abe", "pc-1");
  members.Add("abe", "pc-2");
  // With two equal names, deleting position 0 must drop that position's own address, not the first
  // address found by name.
  members.Delete(0);
  EXPECT_EQ(members.names(), LineList{"abe"});
  EXPECT_EQ(members.addresses(), LineList{"pc-2"});
}

TEST(MemberDirectoryTest, ALineEndInANameIsRefused) {
  MemberDirectory members = ThreeMembers();
  EXPECT_THROW(members.Add("a\r\nb", "pc"), std::invalid_argument);
  EXPECT_THROW(members.Insert(0, "ab", "p\nc"), std::invalid_argument);
  // The refused calls throw before either list changes, so the size stays 3.
  EXPECT_EQ(members.size(), 3u);
}

TEST(MemberDirectoryTest, SavesBothFilesWithEqualLineCounts) {
  TempFolder folder;
  MemberDirectory members = ThreeMembers();
  members.Insert(0, "\x8e\x52\x93\x63", "");  // 山田 with no address
  members.Save(folder.path());
  // Each line ends in CR LF, and the empty address still writes its own line end, so both files
  // have four lines.
  EXPECT_EQ(ReadBytes(folder / "user.dat"),
            "\x8e\x52\x93\x63\r\nabe\r\nito\r\noda\r\n");
  EXPECT_EQ(ReadBytes(folder / "addr.dat"),
            "\r\npc-abe\r\n192.168.1.12\r\npc-oda\r\n");

  MemberDirectory loaded;
  loaded.Load(folder.path());
  EXPECT_EQ(loaded.names(), members.names());
  EXPECT_EQ(loaded.addresses(), members.addresses());
}

TEST(MemberDirectoryTest, UnevenFilesAreLoadedAlignedAndSavedEven) {
  TempFolder folder;
  WriteBytes(folder / "user.dat", "abe\r\nito\r\noda\r\n");
  WriteBytes(folder / "addr.dat", "pc-abe\n");
  MemberDirectory members;
  members.Load(folder.path());
  // The one-line address file, ended by a lone LF, is padded to match the three names. After
  // deleting position 1, both files are saved with two lines.
  EXPECT_EQ(members.addresses(), (LineList{"pc-abe", "", ""}));
  members.Delete(1);
  members.Save(folder.path());
  EXPECT_EQ(ReadBytes(folder / "user.dat"), "abe\r\noda\r\n");
  EXPECT_EQ(ReadBytes(folder / "addr.dat"), "pc-abe\r\n\r\n");

  WriteBytes(folder / "user.dat", "abe\r\n");
  WriteBytes(folder / "addr.dat", "pc-abe\r\npc-x\r\n");
  members.Load(folder.path());
  // The padding also works the other way: a shorter name list gets an empty name.
  EXPECT_EQ(members.names(), (LineList{"abe", ""}));
  EXPECT_EQ(members.addresses(), (LineList{"pc-abe", "pc-x"}));
}

TEST(MemberDirectoryTest, AMissingFileIsReportedAndTheOtherStillLoaded) {
  TempFolder folder;
  WriteBytes(folder / "addr.dat", "pc-abe\r\n");
  MemberDirectory members = ThreeMembers();
  try {
    members.Load(folder.path());
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              (folder / "user.dat").string() +
                  " を開けません: そのようなファイルはありません");
  }
  // The missing name file gives an empty name list padded to the one address, so the three earlier
  // members are gone.
  EXPECT_EQ(members.names(), LineList{""});
  EXPECT_EQ(members.addresses(), LineList{"pc-abe"});

  std::filesystem::remove(folder / "addr.dat");
  // With both files missing, the first error is raised and both lists end up empty.
  EXPECT_THROW(members.Load(folder.path()), FileError);
  EXPECT_EQ(members.size(), 0u);
  EXPECT_TRUE(members.addresses().empty());
}

TEST(MemberDirectoryTest, AFailedSaveLeavesBothOldFiles) {
  TempFolder folder;
  WriteBytes(folder / "user.dat", "old\r\n");
  WriteBytes(folder / "addr.dat", "old-pc\r\n");
  FaultyFileSystem file_system;
  file_system.fail_write = Named("addr.dat");
  file_system.error_number = EACCES;
  EXPECT_THROW(ThreeMembers().Save(folder.path(), file_system), FileError);
  EXPECT_EQ(ReadBytes(folder / "user.dat"), "old\r\n");
  EXPECT_EQ(ReadBytes(folder / "addr.dat"), "old-pc\r\n");
  // Only the two original files remain, so the failed save left no extra file behind.
  EXPECT_EQ(folder.Entries(),
            (std::vector<std::string>{"addr.dat", "user.dat"}));
}

}  // namespace
}  // namespace velta
