/*
 * Tests splitting and joining of lines, a byte-exact save and load round trip in a temporary
 * folder, and the Japanese texts of load failures. It also checks that a save failing with an
 * injected EIO error from FaultyFileSystem leaves the old file content on disk.
 */
#include "schedule/line_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "schedule/file_error.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::FaultyFileSystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(SplitLinesTest, AcceptsEveryLineEnd) {
  struct Case {
    const char* name;
    std::string text;
    LineList lines;
  };
  // SplitLines is not the inverse of JoinLines. A lone CR, a lone LF and a missing last line end
  // all load the same, but JoinLines always writes CR LF.
  const Case kCases[] = {
      {"empty-text-has-no-lines", "", {}},
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"lf", "a\nb\n", {"a", "b"}},
      {"lone-cr", "a\rb\r", {"a", "b"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"last-line-without-end", "a\r\nb", {"a", "b"}},
      {"one-empty-line", "\r\n", {""}},
      {"cr-then-crlf-is-two-lines", "\r\r\n", {"", ""}},
      {"lf-then-cr-is-two-lines", "\n\r", {"", ""}},
      {"empty-lines-kept", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
      {"nul-and-high-bytes-kept",
       std::string("a\0b\x95\x5c\xff\r\n", 8),
       {std::string("a\0b\x95\x5c\xff", 6)}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(SplitLines(c.text), c.lines) << c.name;
  }
}

TEST(JoinLinesTest, EndsEveryLineWithCrLf) {
  EXPECT_EQ(JoinLines({}), "");
  EXPECT_EQ(JoinLines({""}), "\r\n");
  EXPECT_EQ(JoinLines({"5,3,x", "", "abc"}), "5,3,x\r\n\r\nabc\r\n");
}

TEST(LineFileTest, RoundTripKeepsEveryByte) {
  TempFolder folder;
  // 表 (0x95 0x5C) and ソ (0x83 0x5C) end in the byte of "\"; 0x81 0x20 and
  // 0xFF are no CP932 characters; the long line is 1 MB.
  const LineList lines = {"5,3,\x95\x5c\x83\x5c", "", "\x81\x20\xff",
                          std::string(1 << 20, 'x') + "\x82\xa0"};
  // SaveLines and LoadLines use FileSystem::Default() here, so the real temporary-file-and-rename
  // path is exercised.
  SaveLines(folder / "velta.lst", lines);
  EXPECT_EQ(ReadBytes(folder / "velta.lst"), JoinLines(lines));
  EXPECT_EQ(LoadLines(folder / "velta.lst"), lines);
}

TEST(LineFileTest, LoadFailuresNameTheFileAndTheReason) {
  TempFolder folder;
  // A folder and a FIFO stand where files are expected, to reach the EISDIR and kNotRegularFile
  // branches of ReadFile. The FIFO does not block the open because ReadFile opens with O_NONBLOCK.
  std::filesystem::create_directory(folder / "addr.dat");
  ASSERT_EQ(::mkfifo((folder / "velta.tmp").c_str(), 0600), 0);
  struct Case {
    std::filesystem::path path;
    const char* message_tail;
  };
  // A missing parent folder also gives ENOENT on open. The "folder missing" reason in Message
  // applies only to writes.
  const Case kCases[] = {
      {folder / "velta.lst", " を開けません: そのようなファイルはありません"},
      {folder / "addr.dat", " を開けません: ファイルではなくフォルダーです"},
      {folder / "velta.tmp", " を開けません: 通常のファイルではありません"},
      {folder / "none" / "user.dat",
       " を開けません: そのようなファイルはありません"},
  };
  for (const Case& c : kCases) {
    try {
      LoadLines(c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const FileError& error) {
      EXPECT_EQ(std::string(error.what()), c.path.string() + c.message_tail);
      // path() must be the path the caller asked about, unchanged.
      EXPECT_EQ(error.path(), c.path);
    }
  }
}

TEST(LineFileTest, ARelativeNameIsReportedAsGiven) {
  const FileError error("velta.lst", FileOperation::kOpen, ENOENT);
  EXPECT_STREQ(error.what(),
               "velta.lst を開けません: そのようなファイルはありません");
}

// Checks the promise in the header that a failed SaveLines leaves the old file as it was: the
// write fails with EIO, and the old bytes must still be there afterwards.
TEST(LineFileTest, AFailedSaveKeepsTheOldFile) {
  TempFolder folder;
  WriteBytes(folder / "velta.tmp", "old\r\n");
  FaultyFileSystem file_system;
  file_system.fail_write = testing::Named("velta.tmp");
  file_system.error_number = EIO;
  EXPECT_THROW(SaveLines(folder / "velta.tmp", {"new"}, file_system),
               FileError);
  EXPECT_EQ(ReadBytes(folder / "velta.tmp"), "old\r\n");
}

}  // namespace
}  // namespace velta
