/*
 * Tests the key file: a created key reads back and gets the group permissions of velta.lst, each
 * malformed content is refused with its reason, a missing file differs from a directory at the
 * path, and ReadOrCreateFolderKey makes a key only when none exists, never overwriting a broken
 * one.
 */
#include "trust/folder_key.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "schedule/test_support.h"

namespace velta {
namespace {

// Binary mode writes the bytes exactly, with no line-end translation.
void Write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FolderKeyTest, ACreatedKeyReadsBackAndOnlyMembersMayReadIt) {
  testing::TempFolder dir;
  Write(dir.path() / "velta.lst", "");
  ::chmod((dir.path() / "velta.lst").c_str(), 0644);
  const FolderKey key = CreateFolderKey(dir.path());
  const KeyReading reading = ReadFolderKey(dir.path());
  ASSERT_TRUE(reading.key) << reading.problem;
  EXPECT_EQ(*reading.key, key);
  struct stat info;
  ASSERT_EQ(::stat(KeyPath(dir.path()).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // the group of velta.lst, no others

  // A second key is another one, and replaces the first.
  const FolderKey second = CreateFolderKey(dir.path());
  // Two keys of 32 random bytes each are expected to differ.
  EXPECT_NE(second, key);
  EXPECT_EQ(*ReadFolderKey(dir.path()).key, second);
}

TEST(FolderKeyTest, FilesThatAreNoKeyAreRefusedWithTheirReason) {
  const std::string good(64, 'a');
  struct Case {
    const char* name;
    std::string content;
    // An empty text means the case must yield a key.
    const char* problem;  // empty: a key
  } cases[] = {
      {"plain", good, ""},
      {"crlf", good + "\r\n", ""},
      {"lf", good + "\n", ""},
      {"empty", "", "velta.key が壊れています"},
      {"short", std::string(63, 'a'), "velta.key が壊れています"},
      {"long", good + "a", "velta.key が壊れています"},
      {"not-hex", std::string(63, 'a') + "g", "velta.key が壊れています"},
      {"two-lines", good + "\r\n" + good, "velta.key が壊れています"},
      {"huge", std::string(100000, 'a'), "velta.key が壊れています"},
  };
  for (const Case& c : cases) {
    testing::TempFolder dir;
    Write(KeyPath(dir.path()), c.content);
    const KeyReading reading = ReadFolderKey(dir.path());
    EXPECT_EQ(reading.problem, c.problem) << c.name;
    // Compares the first character with '\0' to check for an empty expected problem.
    EXPECT_EQ(reading.key.has_value(), *c.problem == '\0') << c.name;
  }
}

TEST(FolderKeyTest, MissingOrUnreadableKeysSaySo) {
  testing::TempFolder dir;
  EXPECT_EQ(ReadFolderKey(dir.path()).problem, "velta.key がありません");
  // A directory at the key path opens but is not a regular file, so it reads as broken rather than
  // missing.
  std::filesystem::create_directory(KeyPath(dir.path()));
  EXPECT_EQ(ReadFolderKey(dir.path()).problem, "velta.key が壊れています");
}

TEST(FolderKeyTest, ReadOrCreateMakesAMissingKeyButLeavesABrokenOne) {
  testing::TempFolder dir;
  const KeyReading made = ReadOrCreateFolderKey(dir.path());
  ASSERT_TRUE(made.key);
  // The second call finds the key and returns it instead of making another.
  EXPECT_EQ(*ReadOrCreateFolderKey(dir.path()).key, *made.key);

  // A file that exists but is malformed must survive untouched; the lines below read it back.
  Write(KeyPath(dir.path()), "garbage");
  const KeyReading broken = ReadOrCreateFolderKey(dir.path());
  EXPECT_FALSE(broken.key);
  EXPECT_EQ(broken.problem, "velta.key が壊れています");
  std::ifstream in(KeyPath(dir.path()));
  std::string content;
  std::getline(in, content);
  EXPECT_EQ(content, "garbage");
}

}  // namespace
}  // namespace velta
