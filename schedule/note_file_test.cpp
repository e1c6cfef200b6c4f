/*
 * Tests note file naming and the save and load round trip in a real temporary folder. They cover
 * the empty-text rule, CR LF output, and the error raised when the note folder is absent.
 */
#include "schedule/note_file.h"

#include <gtest/gtest.h>

#include "schedule/file_error.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(NoteFileTest, NamesHaveNoLeadingZeros) {
  EXPECT_EQ(NoteFileName(2001, 6, 5), "2001_6_5.dat");
  // The separators keep 1 October (2001_10_1) apart from 10 January (2001_1_10); without them both
  // would read 2001101.
  EXPECT_EQ(NoteFileName(2001, 10, 1), "2001_10_1.dat");
  EXPECT_EQ(NoteFileName(2001, 1, 10), "2001_1_10.dat");
  EXPECT_EQ(NotePath("/opt/velta", 1999, 12, 31),
            std::filesystem::path("/opt/velta/dat/1999_12_31.dat"));
}

TEST(NoteFileTest, MissingOrUnreadableNotesAreEmpty) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "dat");
  EXPECT_EQ(LoadNote(NotePath(folder.path(), 2001, 6, 5)), "");
  // A folder standing where the note file should be makes the read fail, and LoadNote must still
  // give the empty note.
  std::filesystem::create_directory(folder / "dat" / "2001_6_6.dat");
  EXPECT_EQ(LoadNote(NotePath(folder.path(), 2001, 6, 6)), "");
  // Here the program folder itself is missing, so its dat folder is missing too.
  EXPECT_EQ(LoadNote(NotePath(folder.path() / "none", 2001, 6, 5)), "");
}

TEST(NoteFileTest, EmptyTextWritesNothing) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "dat");
  const auto path = NotePath(folder.path(), 2001, 6, 5);
  EXPECT_FALSE(SaveNote(path, ""));
  EXPECT_FALSE(std::filesystem::exists(path));

  // An existing note must survive an empty save byte for byte, and LoadNote must return it without
  // its final CR LF.
  WriteBytes(path, "old note\r\n");
  EXPECT_FALSE(SaveNote(path, ""));
  EXPECT_EQ(ReadBytes(path), "old note\r\n");
  EXPECT_EQ(LoadNote(path), "old note");
}

TEST(NoteFileTest, ALongNoteIsWrittenWithCrLfAndReadBackWhole) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "dat");
  const auto path = NotePath(folder.path(), 2001, 10, 1);
  std::string text;
  std::string file;
  for (int i = 0; i < 500; ++i) {
    // Every seventh line is empty, including the first (i = 0), so empty lines at the start and in
    // the middle must survive; the other lines carry non-ASCII bytes.
    const std::string line =
        i % 7 == 0 ? "" : "\x8f\xda\x8d\xd7 " + std::to_string(i);  // 詳細
    // The text joins lines with LF only, while the expected file ends every line with CR LF, the
    // last one included.
    text += (i > 0 ? "\n" : "") + line;
    file += line + "\r\n";
  }
  EXPECT_TRUE(SaveNote(path, text));
  EXPECT_EQ(ReadBytes(path), file);
  EXPECT_EQ(LoadNote(path), text);
  // A note of 1 October is not the note of 10 January.
  EXPECT_EQ(LoadNote(NotePath(folder.path(), 2001, 1, 10)), "");
}

TEST(NoteFileTest, AMissingNoteFolderIsAnError) {
  TempFolder folder;
  const auto path = NotePath(folder.path(), 2001, 6, 5);
  try {
    SaveNote(path, "text");
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(
        std::string(error.what()),
        path.string() + " を書き込めません: 保存先のフォルダーがありません");
  }
  // The failed save must not create the dat folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(folder / "dat"));
}

}  // namespace
}  // namespace velta
