/*
 * Tests velta.web end to end through a temporary folder. They check round trips and permissions,
 * ownership taken from velta.lst, the reading of missing, unreadable and broken files, and
 * refusals on writing. They also test sign-in by own password or office passphrase and the
 * matching of feed keys to members.
 */
#include "server/http/web_credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "schedule/file_error.h"
#include "schedule/test_support.h"
#include "trust/passphrase.h"

namespace velta::http {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Hashes in the form the file takes; what they hash does not matter here.
constexpr char kHashA[] = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaEE";
// Neither string is a real verification target; both only pass the format check.
constexpr char kHashB[] = "$argon2id$v=19$m=65536,t=2,p=1$c2FsdHNhbHQ$aGFzaEI";

// Covers members found in only one map, a member in both, and the largest generation a line can
// hold.
WebCredentials Sample() {
  WebCredentials credentials;
  credentials.passphrase_hash = kHashA;
  credentials.passwords = {{"山田太郎", kHashB}, {"佐藤", kHashA}};
  credentials.feed_generations = {{"山田太郎", 3}, {"鈴木", 4294967295u}};
  return credentials;
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info;
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // Masks off the file-type bits so only permission bits are compared.
  return info.st_mode & 07777;
}

TEST(WebCredentialsTest, WhatIsWrittenReadsBackAndOnlyTheFolderMayReadIt) {
  TempFolder folder;
  WriteBytes(folder / "velta.lst", "");
  ::chmod((folder / "velta.lst").c_str(), 0664);
  WriteWebCredentials(folder.path(), Sample());
  const WebCredentialsReading reading = ReadWebCredentials(folder.path());
  ASSERT_TRUE(reading.credentials) << reading.problem;
  EXPECT_EQ(reading.problem, "");
  EXPECT_EQ(*reading.credentials, Sample());
  // The group's read of velta.lst, not its write; nothing for others.
  EXPECT_EQ(ModeOf(folder / "velta.web"), 0640u);
  // Only the two files remain, so the temporary file was renamed away.
  EXPECT_EQ(folder.Entries(),
            (std::vector<std::string>{"velta.lst", "velta.web"}));

  // A new content replaces the old one entirely.
  WebCredentials fewer;
  fewer.feed_generations = {{"佐藤", 1}};
  WriteWebCredentials(folder.path(), fewer);
  // Members missing from the new value are gone after the rewrite.
  EXPECT_EQ(*ReadWebCredentials(folder.path()).credentials, fewer);

  // An existing file's wider permissions are not kept.
  ::chmod((folder / "velta.web").c_str(), 0666);
  ::chmod((folder / "velta.lst").c_str(), 0600);
  WriteWebCredentials(folder.path(), fewer);
  // The list now lacks group read, so the rewrite drops to 0600 even though the old file was 0666.
  EXPECT_EQ(ModeOf(folder / "velta.web"), 0600u);
}

TEST(WebCredentialsTest, WithoutAListOnlyTheOwnerMayReadIt) {
  TempFolder folder;
  WriteWebCredentials(folder.path(), Sample());
  EXPECT_EQ(ModeOf(folder / "velta.web"), 0600u);
}

// An administrator who runs veltactl as root makes a file the server, which
// owns velta.lst, can still read.
TEST(WebCredentialsTest, TakesTheOwnerAndGroupOfTheList) {
  TempFolder folder;
  WriteBytes(folder / "velta.lst", "");
  ::chmod((folder / "velta.lst").c_str(), 0640);
  // chown to another user fails unless the test runs as root, and then the test is skipped.
  if (::chown((folder / "velta.lst").c_str(), 4321, 8765) != 0) {
    GTEST_SKIP() << "only root may give a file away";
  }
  WriteWebCredentials(folder.path(), Sample());
  struct stat info;
  ASSERT_EQ(::stat((folder / "velta.web").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 8765u);
  // Owner, group and the group read bit all follow the list.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(WebCredentialsTest, AMissingFileIsEmptyAndAnUnreadableOneSaysWhy) {
  TempFolder folder;
  const WebCredentialsReading missing = ReadWebCredentials(folder.path());
  ASSERT_TRUE(missing.credentials);
  EXPECT_EQ(*missing.credentials, WebCredentials());
  EXPECT_EQ(missing.problem, "");

  // A folder in place of the file fails on reading rather than with "not found", so it yields a
  // problem and no credentials.
  std::filesystem::create_directory(folder / "velta.web");
  const WebCredentialsReading directory = ReadWebCredentials(folder.path());
  EXPECT_FALSE(directory.credentials);
  EXPECT_EQ(directory.problem.rfind("velta.web を読めません（", 0), 0u)
      << directory.problem;
  EXPECT_TRUE(directory.problem.ends_with("）")) << directory.problem;
}

TEST(WebCredentialsTest, LinesThatAreNoneOfItsKindsBreakTheFile) {
  const std::string a = kHashA;
  struct Case {
    std::string content;
    // Line numbers are 1-based and count blank and comment lines.
    int broken_line;  // 0: readable
  } cases[] = {
      {"", 0},
      {"\xef\xbb\xbfpassphrase\t" + a + "\r\n", 0},
      {"# comment\n\npassphrase\t" + a, 0},
      {"feed\t山田\t0\nfeed\t佐藤\t4294967295\n", 0},
      {"feed\t山田\t4294967296\n", 1},
      {"feed\t山田\t-1\n", 1},
      {"feed\t山田\t+1\n", 1},
      {"feed\t山田\t\n", 1},
      {"feed\t山田\t1\nfeed\t山田\t2\n", 2},
      {"passphrase\tgeheimnis123\n", 1},  // the secret itself, not a hash
      {"passphrase\t" + a + "\npassphrase\t" + a + "\n", 2},
      {"passphrase\t" + a + "\textra\n", 1},
      {"passphrase\n", 1},
      {"password\t\t" + a + "\n", 1},
      {"password\t山田\t" + a + "\npassword\t山田\t" + a + "\n", 2},
      {"password\t山田\n", 1},
      {"password\t山\r田\t" + a + "\n", 1},
      {"\n# ok\nsecret\t山田\t1\n", 3},
      {" passphrase\t" + a + "\n", 1},
  };
  // Each case gets a fresh folder, so one case's file never affects the next.
  for (const Case& c : cases) {
    TempFolder folder;
    WriteBytes(folder / "velta.web", c.content);
    const WebCredentialsReading reading = ReadWebCredentials(folder.path());
    if (c.broken_line == 0) {
      EXPECT_TRUE(reading.credentials) << c.content << reading.problem;
      EXPECT_EQ(reading.problem, "") << c.content;
    } else {
      EXPECT_FALSE(reading.credentials) << c.content;
      EXPECT_EQ(reading.problem, "velta.web が壊れています（" +
                                     std::to_string(c.broken_line) + " 行目）")
          << c.content;
    }
  }
}

// Each refused value must throw invalid_argument before touching the folder. Afterwards the file's
// bytes are unchanged and no temporary file is left behind.
TEST(WebCredentialsTest, WritesNothingThatWouldReadBackDifferently) {
  TempFolder folder;
  WriteWebCredentials(folder.path(), Sample());
  const std::string before = ReadBytes(folder / "velta.web");
  const auto with = [](auto change) {
    WebCredentials credentials = Sample();
    change(credentials);
    return credentials;
  };
  const WebCredentials refused[] = {
      with([](WebCredentials& c) { c.passwords["山\t田"] = kHashA; }),
      with([](WebCredentials& c) { c.passwords[""] = kHashA; }),
      with([](WebCredentials& c) { c.passwords["山田"] = ""; }),
      with([](WebCredentials& c) { c.passwords["山田"] = "plain-text"; }),
      with([](WebCredentials& c) { c.feed_generations["山\n田"] = 1; }),
      with([](WebCredentials& c) { c.passphrase_hash = "a\nb"; }),
  };
  for (const WebCredentials& credentials : refused) {
    EXPECT_THROW(WriteWebCredentials(folder.path(), credentials),
                 std::invalid_argument);
  }
  EXPECT_EQ(ReadBytes(folder / "velta.web"), before);
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"velta.web"});

  // A folder that does not exist makes the temporary file impossible to create, which surfaces as
  // FileError.
  EXPECT_THROW(WriteWebCredentials(folder / "none", Sample()), FileError);
}

// Verifies own password, office passphrase, another member's password, a near miss and an empty
// secret.
TEST(CheckSignInTest, TheMembersPasswordOrTheOfficePassphrase) {
  static const std::string kOffice = HashPassphrase("office-passphrase");
  static const std::string kOwn = HashPassphrase("yamada-password");
  WebCredentials credentials;
  credentials.passphrase_hash = kOffice;
  credentials.passwords["山田"] = kOwn;
  struct Case {
    const char* member;
    const char* secret;
    bool signs_in;
  } cases[] = {
      {"山田", "yamada-password", true},
      {"山田", "office-passphrase", true},
      {"佐藤", "office-passphrase", true},
      {"佐藤", "yamada-password", false},  // another member's password
      {"山田", "office-passphras", false},
      {"山田", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckSignIn(credentials, c.member, c.secret), c.signs_in)
        << c.member << " " << c.secret;
  }
  // Without the office's passphrase the web side is read-only: no one signs
  // in, not even with an own password.
  credentials.passphrase_hash.clear();
  EXPECT_FALSE(CheckSignIn(credentials, "山田", "yamada-password"));
  EXPECT_FALSE(CheckSignIn(credentials, "山田", ""));
}

// A key only matches with the member's current generation and the same folder key; wrong lengths
// and empty keys are refused.
TEST(FindFeedMemberTest, OnlyTheCurrentAddressOfAnIssuedFeedLeadsToItsMember) {
  FolderKey key;
  key.bytes.fill(9);
  WebCredentials credentials;
  credentials.feed_generations = {{"山田", 2}, {"佐藤", 1}};
  EXPECT_EQ(FindFeedMember(credentials, key, FeedKey(key, "山田", 2)), "山田");
  EXPECT_EQ(FindFeedMember(credentials, key, FeedKey(key, "佐藤", 1)), "佐藤");
  FolderKey other = key;
  // Changing one byte of the folder key is enough to make every derived feed key differ.
  other.bytes[0] = 1;
  const std::string refused[] = {
      FeedKey(key, "山田", 1),    // revoked
      FeedKey(key, "鈴木", 0),    // never issued
      FeedKey(other, "山田", 2),  // made with an old folder key
      FeedKey(key, "山田", 2).substr(0, 31),
      "",
  };
  for (const std::string& feed_key : refused) {
    EXPECT_EQ(FindFeedMember(credentials, key, feed_key), std::nullopt)
        << feed_key;
  }
}

}  // namespace
}  // namespace velta::http
