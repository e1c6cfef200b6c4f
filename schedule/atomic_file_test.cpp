/*
 * Tests ReplaceFile and ReplaceFiles in a fresh temporary folder, using either the default file
 * system or a FaultyFileSystem that makes the write or rename of a named file fail with a chosen
 * errno. The tests check contents, kept permission bits, symbolic links and error text. They also
 * check that no temporary is left behind and that a concurrent reader only ever sees whole
 * versions.
 */
#include "schedule/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "schedule/file_error.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::FaultyFileSystem;
using testing::Named;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(ReplaceFileTest, CreatesAndReplacesWithoutLeavingTemporaries) {
  TempFolder folder;
  ReplaceFile(folder / "velta.lst", "first\r\n");
  EXPECT_EQ(ReadBytes(folder / "velta.lst"), "first\r\n");
  ReplaceFile(folder / "velta.lst", "second\r\n");
  EXPECT_EQ(ReadBytes(folder / "velta.lst"), "second\r\n");
  ReplaceFile(folder / "velta.lst", "");
  EXPECT_EQ(ReadBytes(folder / "velta.lst"), "");
  // Only the target is left after three replacements, the last with empty content, so each
  // temporary was renamed away.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"velta.lst"});
}

TEST(ReplaceFileTest, KeepsThePermissionsOfTheReplacedFile) {
  TempFolder folder;
  WriteBytes(folder / "user.dat", "old");
  ASSERT_EQ(::chmod((folder / "user.dat").c_str(), 0640), 0);
  ReplaceFile(folder / "user.dat", "new");
  struct stat info;
  ASSERT_EQ(::stat((folder / "user.dat").c_str(), &info), 0);
  // Masking with 07777 compares only the permission bits, which must still be the 0640 set before
  // the replacement.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(ReplaceFileTest, FollowsASymbolicLink) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "real");
  WriteBytes(folder / "real" / "velta.lst", "old");
  std::filesystem::create_symlink(folder / "real" / "velta.lst",
                                  folder / "velta.lst");
  ReplaceFile(folder / "velta.lst", "new");
  // The link itself stays a link; only the file it names gets the new bytes.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "velta.lst"));
  EXPECT_EQ(ReadBytes(folder / "real" / "velta.lst"), "new");
}

struct FailureCase {
  const char* name;
  bool fail_write;  // else the rename fails
  int error_number;
  const char* reason;
};

TEST(ReplaceFileTest, AFailedWriteLeavesTheOldFileAndNamesFileAndReason) {
  const FailureCase kCases[] = {
      {"read-only-folder", true, EACCES, "アクセスが拒否されました"},
      {"disk-full", true, ENOSPC, "ディスクの空き容量が足りません"},
      {"read-only-file-system", false, EROFS, "読み取り専用の場所です"},
  };
  for (const FailureCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteBytes(folder / "velta.lst", "old\r\n");
    // Each case starts from a fresh folder and file system, so no case leaves files for the next.
    FaultyFileSystem file_system;
    (c.fail_write ? file_system.fail_write : file_system.fail_rename) =
        Named("velta.lst");
    file_system.error_number = c.error_number;
    try {
      ReplaceFile(folder / "velta.lst", "new\r\n", file_system);
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      // The message is the full path, a fixed phrase, then the reason for the case's errno.
      EXPECT_EQ(
          std::string(error.what()),
          (folder / "velta.lst").string() + " を書き込めません: " + c.reason);
    }
    EXPECT_EQ(ReadBytes(folder / "velta.lst"), "old\r\n");
    // The temporary from the failed write or rename is gone too.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"velta.lst"});
  }
}

TEST(ReplaceFileTest, RealFailuresAreReportedAndCleanedUp) {
  TempFolder folder;
  // A directory at the target path makes the real replacement fail; the test expects EISDIR and no
  // leftover temporary.
  std::filesystem::create_directory(folder / "velta.lst");
  try {
    ReplaceFile(folder / "velta.lst", "x");
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.error_number(), EISDIR);
    EXPECT_NE(std::string(error.what()).find("velta.lst を書き込めません"),
              std::string::npos);
  }
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"velta.lst"});

  try {
    // The folder dat does not exist, so no temporary can be written beside the target.
    ReplaceFile(folder / "dat" / "2001_6_5.dat", "x");
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              (folder / "dat" / "2001_6_5.dat").string() +
                  " を書き込めません: 保存先のフォルダーがありません");
  }
}

TEST(ReplaceFilesTest, AFailedSecondWriteReplacesNeitherFile) {
  TempFolder folder;
  WriteBytes(folder / "user.dat", "old names\r\n");
  WriteBytes(folder / "addr.dat", "old addresses\r\n");
  FaultyFileSystem file_system;
  file_system.fail_write = Named("addr.dat");
  file_system.error_number = ENOSPC;
  EXPECT_THROW(ReplaceFiles({{folder / "user.dat", "new names\r\n"},
                             {folder / "addr.dat", "new addresses\r\n"}},
                            file_system),
               FileError);
  // One counted write: the user.dat temporary was written, and the failing addr.dat write came
  // before any rename. Both originals therefore stay, and the user.dat temporary is removed.
  EXPECT_EQ(file_system.writes, 1);
  EXPECT_EQ(ReadBytes(folder / "user.dat"), "old names\r\n");
  EXPECT_EQ(ReadBytes(folder / "addr.dat"), "old addresses\r\n");
  EXPECT_EQ(folder.Entries(),
            (std::vector<std::string>{"addr.dat", "user.dat"}));
}

// A reader in another thread (standing in for another process) reads the
// file over and over while it is rewritten; every read must be one of the
// two complete versions.
TEST(ReplaceFileTest, AConcurrentReaderNeverSeesAPartialFile) {
  TempFolder folder;
  const auto path = folder / "velta.lst";
  const std::string small = "1,1,small\r\n";
  std::string large;
  // About 480,000 bytes (20,000 lines of 24), large enough that a rewrite done in place could be
  // read half written.
  for (int i = 0; i < 20000; ++i) large += "12,31,large entry line\r\n";
  ReplaceFile(path, small);

  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!done.load()) {
      const std::string seen = FileSystem::Default().ReadFile(path);
      // Anything but exactly one of the two versions, such as a cut-off or empty read, counts as
      // bad.
      if (seen != small && seen != large) ++bad;
      ++reads;
    }
  });
  // At least 200 replacements, and more until the reader has read 200 times, so the check below
  // does not depend on which thread finishes first.
  for (int i = 0; i < 200 || reads.load() < 200; ++i) {
    ReplaceFile(path, i % 2 == 0 ? large : small);
  }
  done = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GE(reads.load(), 200);
}

}  // namespace
}  // namespace velta
