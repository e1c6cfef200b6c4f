/*
 * Checks that TelegramContacts loads the name and address lists from a folder, how it treats
 * absent and unreadable files, and how PartnerPosition picks the partner entry for a chosen or
 * typed value.
 */
#include "client/telegram/telegram_contacts.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "schedule/file_error.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::FaultyFileSystem;
using testing::Named;
using testing::TempFolder;
using testing::WriteBytes;

using Lines = std::vector<std::string>;

TEST(TelegramContactsTest, LoadsBothListsForDisplay) {
  TempFolder folder;
  // Lines end with CRLF here but with a bare LF in addr.dat, whose last line has no newline and
  // still counts. The name bytes come back as UTF-8 text, and letter case is kept as written.
  WriteBytes(folder / "user.dat", "\x8E\x52\x93\x63\r\nabe\r\n");
  WriteBytes(folder / "addr.dat", "pc-yamada\nPC-ABE");
  TelegramContacts contacts;
  contacts.Load(folder.path());
  EXPECT_EQ(contacts.Names(), (Lines{"山田", "abe"}));
  EXPECT_EQ(contacts.Addresses(), (Lines{"pc-yamada", "PC-ABE"}));
}

TEST(TelegramContactsTest, MissingFilesAreEmptyListsButOtherFailuresThrow) {
  TempFolder folder;
  TelegramContacts contacts;
  // An empty folder is not an error; both lists just stay empty.
  EXPECT_NO_THROW(contacts.Load(folder.path()));
  EXPECT_TRUE(contacts.Names().empty());

  WriteBytes(folder / "user.dat", "abe\r\n");
  WriteBytes(folder / "addr.dat", "pc-abe\r\n");
  FaultyFileSystem file_system;
  file_system.fail_read = Named("user.dat");
  file_system.error_number = EACCES;
  // Only user.dat fails. After the throw, the line from addr.dat is still loaded, so one file's
  // failure does not cost the other list.
  EXPECT_THROW(contacts.Load(folder.path(), file_system), FileError);
  EXPECT_TRUE(contacts.Names().empty());
  EXPECT_EQ(contacts.Addresses(), (Lines{"pc-abe"}));
}

TEST(TelegramContactsTest, PartnerFollowsThePosition) {
  const Lines names = {"abe", "ito", "abe", "oda"};
  struct Case {
    const char* name;
    std::size_t partner_count;
    std::optional<std::size_t> selected;
    const char* text;
    std::optional<std::size_t> expected;
  };
  // A selection wins over the text: an "abe" picked at position 2 stays at 2, while a typed "abe"
  // gives 0. Any position at or beyond partner_count gives none, even when the text matches, as
  // the last case shows.
  const Case kCases[] = {
      {"chosen-from-list", 4, 1, "ito", 1},
      {"chosen-duplicate-keeps-its-position", 4, 2, "abe", 2},
      {"typed-equal-to-an-item", 4, std::nullopt, "oda", 3},
      {"typed-duplicate-takes-the-first", 4, std::nullopt, "abe", 0},
      {"typed-unknown", 4, std::nullopt, "ueda", std::nullopt},
      {"typed-empty", 4, std::nullopt, "", std::nullopt},
      {"partner-list-too-short", 3, 3, "oda", std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PartnerPosition(names, c.partner_count, c.selected, c.text),
              c.expected)
        << c.name;
  }
}

}  // namespace
}  // namespace velta
