/*
 * Tests the widget-free dialog logic: field proposals on open, the shared-folder check against
 * real temporary folders, and applying both groups into a MemorySettingsStore whose values and
 * call log are inspected. The table-driven cases stream their names so that a failure shows which
 * row broke.
 */
#include "client/settings/settings_dialog_logic.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "client/settings/memory_settings_store.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

namespace fs = std::filesystem;

// Puts each of `names` into `folder` as a small readable file.
void PutFiles(const fs::path& folder, const std::vector<std::string>& names) {
  // The content does not matter to the check, which only needs the file to exist and open.
  for (const std::string& name : names) {
    testing::WriteBytes(folder / name, "1,1,元日\r\n");
  }
}

// Makes `name` in `folder` unreadable for this process: a file without
// permissions, or, for root (who reads any file), a folder of that name.
void PutUnreadable(const fs::path& folder, const std::string& name) {
  // Root reads a file even without permissions, so for root a folder takes the file's place. The
  // folder fails is_regular_file, which yields the same "missing or unreadable" text.
  if (::geteuid() == 0) {
    fs::create_directory(folder / name);
  } else {
    testing::WriteBytes(folder / name, "x");
    fs::permissions(folder / name, fs::perms::none);
  }
}

TEST(ServerFieldsOnOpen, ProposesServerPortAndFolderOnlyWhenEmpty) {
  struct Case {
    const char* name;
    TClientSettings current;
    ServerFields expected;
    std::string folder_in_use;
  };
  // Each TClientSettings row lists the four server fields, then the three link fields, with the
  // shared folder last. ServerFields puts the folder fifth, as the "configured" row shows.
  const Case kCases[] = {
      {"first-run",
       {"", "", "", "", "", "", "", ""},
       {"127.0.0.1", "", "", "701", ""},
       ""},
      {"configured",
       {"srv", "山田", "pc1", "7000", "", "", "", "/srv/velta"},
       {"srv", "山田", "pc1", "7000", "/srv/velta"},
       ""},
      {"port-only-missing",
       {"srv", "", "", "", "", "", "", ""},
       {"srv", "", "", "701", ""},
       ""},
      {"server-only-missing",
       {"", "u", "a", "80", "", "", "", ""},
       {"127.0.0.1", "u", "a", "80", ""},
       ""},
      {"folder-in-use-proposed",
       {"srv", "u", "a", "80", "", "", "", ""},
       {"srv", "u", "a", "80", "/home/山田/共有"},
       "/home/山田/共有"},
      {"saved-folder-wins",
       {"srv", "u", "a", "80", "", "", "", "/srv/velta"},
       {"srv", "u", "a", "80", "/srv/velta"},
       "/home/山田/共有"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ServerFieldsOnOpen(c.current, c.folder_in_use), c.expected)
        << c.name;
  }
}

TEST(SharedFolderProblem, NamesEveryMissingOrUnreadableFileAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> present;
    const char* unreadable;  // nullptr: none
    const char* named;       // nullptr: the folder is usable
  };
  // In "several", velta.lst is absent and user.dat is unreadable: both go into one list, in
  // kSharedFolderFiles order.
  const Case kCases[] = {
      {"all-there", {"velta.lst", "user.dat", "addr.dat"}, nullptr, nullptr},
      {"no-list", {"user.dat", "addr.dat"}, nullptr, "velta.lst"},
      {"unreadable-members",
       {"velta.lst", "addr.dat"},
       "user.dat",
       "user.dat"},
      {"several", {"addr.dat"}, "user.dat", "velta.lst, user.dat"},
      {"empty-folder", {}, nullptr, "velta.lst, user.dat, addr.dat"},
  };
  for (const Case& c : kCases) {
    // Each case gets a fresh folder, so files from one case cannot leak into the next.
    const testing::TempFolder folder;
    PutFiles(folder.path(), c.present);
    if (c.unreadable != nullptr) PutUnreadable(folder.path(), c.unreadable);
    const std::string problem = SharedFolderProblem(folder.path().string());
    if (c.named == nullptr) {
      EXPECT_EQ(problem, "") << c.name;
    } else {
      EXPECT_EQ(problem, "共有フォルダ " + folder.path().string() +
                             " に次のファイルがないか、読めません: " + c.named)
          << c.name;
    }
  }
}

TEST(SharedFolderProblem, FolderMissingNotAFolderOrNotGiven) {
  const testing::TempFolder folder;
  // A path inside the temp folder that is never created.
  const std::string gone = (folder / "なし").string();
  EXPECT_EQ(SharedFolderProblem(gone), "共有フォルダ " + gone + " がありません");
  PutFiles(folder.path(), {"velta.lst"});
  // This path exists but is a regular file.
  const std::string file = (folder / "velta.lst").string();
  EXPECT_EQ(SharedFolderProblem(file),
            "共有フォルダ " + file + " はフォルダではありません");
  EXPECT_EQ(SharedFolderProblem(""), "共有フォルダを指定してください");
}

TEST(ApplyServerFields, SavesServerGroupWithFolderAndKeepsEmptyServerName) {
  const testing::TempFolder folder;
  PutFiles(folder.path(), {"velta.lst", "user.dat", "addr.dat"});
  MemorySettingsStore store;
  // The empty server name and port are stored as given: proposals happen only when a dialog opens,
  // never on apply.
  TClientSettings current{"old", "u", "a", "701", "/p", "h", "1", ""};
  ApplyServerFields({"", "新", "pc", "", folder.path().string()}, current,
                    store);
  EXPECT_EQ(current.svrname, "");
  EXPECT_EQ(current.usename, "新");
  EXPECT_EQ(current.shareddir, folder.path().string());
  // renpass keeps "/p" and is absent from the store, so only the server group was written.
  EXPECT_EQ(current.renpass, "/p");  // Other group untouched.
  EXPECT_EQ(store.values.at("svrname"), "");
  EXPECT_EQ(store.values.at("svrport"), "");
  EXPECT_EQ(store.values.at("shareddir"), folder.path().string());
  EXPECT_EQ(store.values.count("renpass"), 0u);
}

TEST(ApplyServerFields, UnusableFolderChangesAndSavesNothing) {
  const testing::TempFolder folder;
  // user.dat is left out, so this folder fails the check.
  PutFiles(folder.path(), {"velta.lst", "addr.dat"});
  MemorySettingsStore store;
  const TClientSettings before{"old", "u", "a", "701", "", "", "", "/srv/v"};
  // The three rejected cases: a folder lacking a file, a folder that does not exist, and no folder
  // at all.
  for (const std::string& chosen :
       {folder.path().string(), (folder / "なし").string(), std::string()}) {
    TClientSettings current = before;
    try {
      ApplyServerFields({"new", "u2", "a2", "80", chosen}, current, store);
      ADD_FAILURE() << "accepted " << chosen;
    } catch (const ESharedFolderError& e) {
      // The exception text is exactly what SharedFolderProblem returns for the same input.
      EXPECT_EQ(e.what(), SharedFolderProblem(chosen)) << chosen;
    }
    EXPECT_EQ(current, before) << chosen;
  }
  // No case reached the store.
  EXPECT_TRUE(store.calls.empty());
}

TEST(LinkFields, OpenWithoutProposalsAndApplySavesLinkGroup) {
  MemorySettingsStore store;
  TClientSettings current;
  EXPECT_EQ(LinkFieldsOnOpen(current), (LinkFields{"", "", ""}));
  // The store logs each write as "w:" plus the setting name, so the expectation below also fixes
  // the write order.
  ApplyLinkFields({"/srv/peer", "peer01", "702"}, current, store);
  EXPECT_EQ(current.renaddr, "peer01");
  EXPECT_EQ(store.calls,
            (std::vector<std::string>{"w:renpass", "w:renaddr", "w:renport"}));
}

TEST(DirectoryPart, TakesTheFolderOfTheChosenFile) {
  struct Case {
    const char* chosen;
    const char* expected;
  };
  const Case kCases[] = {
      {"/srv/share/velta.lst", "/srv/share"},
      {"/velta.lst", "/"},
      {"/home/山田/共有/velta.lst", "/home/山田/共有"},
      {"velta.lst", ""},
      {"", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(DirectoryPart(c.chosen), c.expected) << c.chosen;
  }
}

}  // namespace
}  // namespace velta
