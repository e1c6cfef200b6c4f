#include "client/settings/settings_dialog_logic.h"

#include <gtest/gtest.h>

#include "client/settings/memory_settings_store.h"

namespace velta {
namespace {

TEST(ServerFieldsOnOpen, ProposesServerAndPortOnlyWhenEmpty) {
  struct Case {
    const char* name;
    TClientSettings current;
    ServerFields expected;
  };
  const Case kCases[] = {
      {"first-run", {}, {"127.0.0.1", "", "", "701"}},
      {"configured",
       {"srv", "山田", "pc1", "7000", "", "", ""},
       {"srv", "山田", "pc1", "7000"}},
      {"port-only-missing",
       {"srv", "", "", "", "", "", ""},
       {"srv", "", "", "701"}},
      {"server-only-missing",
       {"", "u", "a", "80", "", "", ""},
       {"127.0.0.1", "u", "a", "80"}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ServerFieldsOnOpen(c.current), c.expected) << c.name;
  }
}

TEST(ApplyServerFields, EmptyServerNameIsStoredAsIs) {
  MemorySettingsStore store;
  TClientSettings current{"old", "u", "a", "701", "/p", "h", "1"};
  ApplyServerFields({"", "新", "pc", ""}, current, store);
  EXPECT_EQ(current.svrname, "");
  EXPECT_EQ(current.usename, "新");
  EXPECT_EQ(current.renpass, "/p");  // Other group untouched.
  EXPECT_EQ(store.values.at("svrname"), "");
  EXPECT_EQ(store.values.at("svrport"), "");
  EXPECT_EQ(store.values.count("renpass"), 0u);
}

TEST(LinkFields, OpenWithoutProposalsAndApplySavesLinkGroup) {
  MemorySettingsStore store;
  TClientSettings current;
  EXPECT_EQ(LinkFieldsOnOpen(current), (LinkFields{"", "", ""}));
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
