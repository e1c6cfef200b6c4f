/*
 * Tests DetailNoteLogic against a temporary folder. The tests cover how a day maps to its file
 * name and its date texts, that an empty close keeps the earlier note, that the note folder is
 * created when missing, that a long note round-trips unchanged, and that encoding and folder
 * errors throw without changing anything on disk.
 */
#include "client/notes/detail_note_logic.h"

#include <gtest/gtest.h>

#include "schedule/cp932.h"
#include "schedule/file_error.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(DetailNoteLogicTest, DaysMapToTheirOwnFiles) {
  struct Case {
    int year, month, day;
    const char* file;
    const char* year_text;
    const char* month_text;
    const char* day_text;
  };
  // Cases such as 10/1 and 1/10 show that the file name uses no leading zeros, so those two days
  // get distinct files.
  const Case kCases[] = {
      {2001, 6, 5, "2001_6_5.dat", "2001", "6", "5"},
      {2001, 10, 1, "2001_10_1.dat", "2001", "10", "1"},
      {2001, 1, 10, "2001_1_10.dat", "2001", "1", "10"},
      {1999, 12, 31, "1999_12_31.dat", "1999", "12", "31"},
  };
  TempFolder folder;
  DetailNoteLogic logic(folder.path());
  for (const Case& c : kCases) {
    EXPECT_EQ(logic.Open(c.year, c.month, c.day), "") << c.file;
    EXPECT_EQ(logic.YearText(), c.year_text);
    EXPECT_EQ(logic.MonthText(), c.month_text);
    EXPECT_EQ(logic.DayText(), c.day_text);
    // Each day saves its own file name as its note, so reading back later proves which file each
    // day maps to.
    EXPECT_TRUE(logic.Close(c.file)) << c.file;
  }
  for (const Case& c : kCases) {
    // A one-line note is stored with a trailing CR LF.
    EXPECT_EQ(ReadBytes(folder / "dat" / c.file), std::string(c.file) + "\r\n");
    EXPECT_EQ(logic.Open(c.year, c.month, c.day), c.file);
  }
}

TEST(DetailNoteLogicTest, EmptyTextKeepsTheEarlierNote) {
  TempFolder folder;
  DetailNoteLogic logic(folder.path());
  EXPECT_EQ(logic.Open(2001, 6, 5), "");
  EXPECT_FALSE(logic.Close(""));
  // An empty close creates no note folder at all.
  EXPECT_FALSE(std::filesystem::exists(folder / "dat"));

  std::filesystem::create_directory(folder / "dat");
  WriteBytes(folder / "dat" / "2001_6_5.dat", "\x89\xef\x8b\x63\r\n");
  EXPECT_EQ(logic.Open(2001, 6, 5), "会議");
  EXPECT_FALSE(logic.Close(""));
  EXPECT_EQ(logic.Open(2001, 6, 5), "会議");
}

TEST(DetailNoteLogicTest, MissingNoteFolderIsCreated) {
  TempFolder folder;
  DetailNoteLogic logic(folder.path());
  logic.Open(2024, 2, 29);
  // The "\n" between the two lines is stored as CR LF.
  EXPECT_TRUE(logic.Close("会議\n資料"));
  EXPECT_EQ(ReadBytes(folder / "dat" / "2024_2_29.dat"),
            "\x89\xef\x8b\x63\r\n\x8e\x91\x97\xbf\r\n");
}

TEST(DetailNoteLogicTest, LongNoteRoundTrips) {
  TempFolder folder;
  DetailNoteLogic logic(folder.path());
  std::string text;
  for (int i = 0; i < 600; ++i) {
    if (i > 0) text += '\n';
    // Six hundred lines of mixed digits and Japanese text, to check that a long note comes back
    // unchanged.
    text += std::to_string(i) + "行目の予定：打ち合わせ";
  }
  logic.Open(2010, 3, 3);
  EXPECT_TRUE(logic.Close(text));
  EXPECT_EQ(logic.Open(2010, 3, 3), text);
}

TEST(DetailNoteLogicTest, UnwritableNotesRaiseAndChangeNothing) {
  TempFolder folder;
  DetailNoteLogic logic(folder.path());
  logic.Open(2001, 6, 5);
  EXPECT_THROW(logic.Close("絵文字😀"), EncodingError);
  // The encoding fails before the folder step, so no "dat" folder appears.
  EXPECT_FALSE(std::filesystem::exists(folder / "dat"));

  WriteBytes(folder / "dat", "a file where the folder belongs");
  try {
    logic.Close("memo");
    FAIL() << "no error";
  } catch (const FileError& e) {
    // The FileError names the folder that could not be created, not the note file.
    EXPECT_EQ(e.path(), folder / "dat");
  }
  EXPECT_EQ(ReadBytes(folder / "dat"), "a file where the folder belongs");
}

}  // namespace
}  // namespace velta
