/*
 * Tests UserDirectoryLogic without a window, in temporary folders. They cover checking the input
 * before anything changes, CP932 storage, refused characters, missing and unreadable files, and
 * how Save replays the recorded edits on the files as they are when it runs. A file system that
 * can fail on a named file triggers the read and write errors, and its write counter shows when
 * nothing was written.
 */
#include "client/members/user_directory_logic.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "schedule/cp932.h"
#include "schedule/file_error.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::FaultyFileSystem;
using testing::Named;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

using Outcome = UserDirectoryLogic::Outcome;

// Each case runs in a fresh folder, so the directory size is 1 only when the edit returned kDone
// and 0 for every refusal.
TEST(UserDirectoryLogicTest, EditsAreCheckedBeforeAnythingChanges) {
  struct Case {
    const char* name;
    bool insert;
    const char* member;
    const char* address;
    Outcome outcome;
  };
  // Only an ASCII comma in the name is refused; a full-width comma and a comma in the address are
  // accepted.
  const Case kCases[] = {
      {"add-needs-address", false, "山田", "", Outcome::kIgnored},
      {"add-needs-name", false, "", "pc01", Outcome::kIgnored},
      {"insert-allows-empty-address", true, "山田", "", Outcome::kDone},
      {"insert-needs-name", true, "", "pc01", Outcome::kIgnored},
      {"comma-in-name-refused", false, "山田,営業", "pc01",
       Outcome::kCommaRefused},
      {"comma-refused-on-insert", true, ",", "", Outcome::kCommaRefused},
      {"full-width-comma-is-text", false, "山田，営業", "pc01", Outcome::kDone},
      {"comma-in-address-is-harmless", false, "山田", "a,b", Outcome::kDone},
  };
  for (const Case& c : kCases) {
    TempFolder folder;
    UserDirectoryLogic logic(folder.path());
    const Outcome outcome =
        c.insert ? logic.Insert(std::nullopt, c.member, c.address)
                 : logic.Add(c.member, c.address);
    EXPECT_EQ(outcome, c.outcome) << c.name;
    EXPECT_EQ(logic.directory().size(), outcome == Outcome::kDone ? 1u : 0u)
        << c.name;
  }
}

TEST(UserDirectoryLogicTest, TextIsStoredAsCp932AndShownAsTyped) {
  TempFolder folder;
  UserDirectoryLogic logic(folder.path());
  ASSERT_EQ(logic.Add("山田〜", "pc-yamada"), Outcome::kDone);
  // The wave dash typed on Linux is stored as the one CP932 holds (0x8160).
  EXPECT_EQ(logic.directory().names()[0], "\x8e\x52\x93\x63\x81\x60");
  // The shown text is converted back from the stored bytes, so it can differ from the character
  // that was typed.
  EXPECT_EQ(logic.Names()[0], "山田～");
  logic.Save();
  EXPECT_EQ(ReadBytes(folder / "user.dat"), "\x8e\x52\x93\x63\x81\x60\r\n");
  EXPECT_EQ(ReadBytes(folder / "addr.dat"), "pc-yamada\r\n");
}

TEST(UserDirectoryLogicTest, CharacterOutsideCp932IsRefusedByName) {
  TempFolder folder;
  UserDirectoryLogic logic(folder.path());
  try {
    // The first character converts; the emoji is reported as the offending character, and its text
    // appears in the message.
    logic.Add("髙😀", "pc01");
    FAIL() << "no error";
  } catch (const EncodingError& e) {
    EXPECT_EQ(e.character(), U'\U0001F600');
    EXPECT_NE(std::string(e.what()).find("😀"), std::string::npos);
  }
  // The address is converted as well and can refuse an insert.
  EXPECT_THROW(logic.Insert(std::nullopt, "山田", "😀"), EncodingError);
  // After both throws nothing was added.
  EXPECT_EQ(logic.directory().size(), 0u);
}

TEST(UserDirectoryLogicTest, MissingFilesAreCreatedOnSave) {
  TempFolder folder;
  WriteBytes(folder / "user.dat", "abe\r\nito\r\n");
  UserDirectoryLogic logic(folder.path());
  try {
    // Load throws for the missing address file after reading the name file, and keeps the names it
    // read.
    logic.Load();
    FAIL() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(e.path().filename(), "addr.dat");
    EXPECT_EQ(e.error_number(), ENOENT);
  }
  EXPECT_EQ(logic.Names(), (std::vector<std::string>{"abe", "ito"}));
  logic.Save();  // nothing edited: nothing written
  EXPECT_FALSE(std::filesystem::exists(folder / "addr.dat"));
  ASSERT_EQ(logic.Add("oda", "pc-oda"), Outcome::kDone);
  logic.Save();
  EXPECT_EQ(ReadBytes(folder / "user.dat"), "abe\r\nito\r\noda\r\n");
  // The missing address file is created, padded with empty lines for the two names without an
  // address.
  EXPECT_EQ(ReadBytes(folder / "addr.dat"), "\r\n\r\npc-oda\r\n");
}

TEST(UserDirectoryLogicTest, UnreadableFileIsNeverOverwritten) {
  TempFolder folder;
  WriteBytes(folder / "user.dat", "abe\r\n");
  WriteBytes(folder / "addr.dat", "pc-abe\r\n");
  FaultyFileSystem file_system;
  file_system.fail_read = Named("user.dat");
  file_system.error_number = EIO;
  UserDirectoryLogic logic(folder.path(), file_system);
  EXPECT_THROW(logic.Load(), FileError);
  // The insert succeeds in memory even though the load failed.
  ASSERT_EQ(logic.Insert(0, "ito", "pc-ito"), Outcome::kDone);
  // Save re-reads the files, and the unreadable name file stops it before any write, as the zero
  // write count shows.
  EXPECT_THROW(logic.Save(), FileError);
  EXPECT_EQ(ReadBytes(folder / "user.dat"), "abe\r\n");
  EXPECT_EQ(file_system.writes, 0);

  // Readable again: the edit goes into the files as they are.
  file_system.fail_read = nullptr;
  // Once the file reads again, the pending insert lands at the end of the re-read files.
  logic.Save();
  EXPECT_EQ(ReadBytes(folder / "user.dat"), "abe\r\nito\r\n");
  EXPECT_EQ(ReadBytes(folder / "addr.dat"), "pc-abe\r\npc-ito\r\n");
}

TEST(UserDirectoryLogicTest, EditsApplyToTheFilesAsTheyAreAtSave) {
  TempFolder folder;
  WriteBytes(folder / "user.dat", "abe\r\nito\r\noda\r\n");
  WriteBytes(folder / "addr.dat", "pc-abe\r\npc-ito\r\npc-oda\r\n");
  UserDirectoryLogic logic(folder.path());
  logic.Load();
  // Recorded as going in front of the third pair, not as index 2.
  ASSERT_EQ(logic.Insert(2, "ueda", "pc-ueda"), Outcome::kDone);  // before oda
  ASSERT_TRUE(logic.Delete(0));                                   // abe
  ASSERT_EQ(logic.Add("kato", "pc-kato"), Outcome::kDone);
  // Indices refer to the current list: after the first deletion, 0 is the pair that was second.
  ASSERT_TRUE(logic.Delete(0));  // ito
  // Meanwhile a colleague added sato, put mori first and removed ito.
  WriteBytes(folder / "user.dat", "mori\r\nabe\r\noda\r\nsato\r\n");
  WriteBytes(folder / "addr.dat", "pc-mori\r\npc-abe\r\npc-oda\r\npc-sato\r\n");
  // Replay on the new files: the insert goes in front of its recorded pair, the deleted first pair
  // goes, the add goes at the end, and the deletion of the pair that is already gone is skipped.
  logic.Save();
  EXPECT_EQ(ReadBytes(folder / "user.dat"),
            "mori\r\nueda\r\noda\r\nsato\r\nkato\r\n");
  EXPECT_EQ(ReadBytes(folder / "addr.dat"),
            "pc-mori\r\npc-ueda\r\npc-oda\r\npc-sato\r\npc-kato\r\n");
  // A successful save clears the recorded edits.
  EXPECT_FALSE(logic.Edited());
}

TEST(UserDirectoryLogicTest, FailedSaveKeepsBothFilesAndTheLists) {
  TempFolder folder;
  WriteBytes(folder / "user.dat", "abe\r\n");
  WriteBytes(folder / "addr.dat", "pc-abe\r\n");
  FaultyFileSystem file_system;
  UserDirectoryLogic logic(folder.path(), file_system);
  logic.Load();
  ASSERT_TRUE(logic.Delete(0));
  file_system.fail_write = Named("addr.dat");
  file_system.error_number = ENOSPC;
  // A failed write of the address file leaves both files as they were.
  EXPECT_THROW(logic.Save(), FileError);
  EXPECT_EQ(ReadBytes(folder / "user.dat"), "abe\r\n");
  EXPECT_EQ(ReadBytes(folder / "addr.dat"), "pc-abe\r\n");
  file_system.fail_write = nullptr;
  logic.Save();
  // The retry deletes the only pair, so both files are written empty.
  EXPECT_EQ(ReadBytes(folder / "user.dat"), "");
  EXPECT_EQ(ReadBytes(folder / "addr.dat"), "");
}

}  // namespace
}  // namespace velta
