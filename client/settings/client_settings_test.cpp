/*
 * Tests the group load and save functions against MemorySettingsStore. It checks the call order
 * the store records, how missing values and store errors are handled, and the texts of the store's
 * error types.
 */
#include "client/settings/client_settings.h"

#include <gtest/gtest.h>

#include "client/settings/memory_settings_store.h"

namespace velta {
namespace {

using Calls = std::vector<std::string>;

// Every field holds a distinct non-empty value in member order, so a field that is skipped or
// crossed shows up in comparisons.
TClientSettings Filled() {
  return {"srv01",     "山田",   "pc-yamada", "701",
          "/srv/peer", "peer01", "702",       "/srv/velta"};
}

TEST(ClientSettings, GroupsAreReadAndWrittenWholeInOrder) {
  MemorySettingsStore store;
  const TClientSettings saved = Filled();
  SaveServerSettings(store, saved);
  SaveLinkSettings(store, saved);
  // The server group is written first in table order with shareddir last, then the link group.
  EXPECT_EQ(store.calls,
            (Calls{"w:svrname", "w:usename", "w:useaddr", "w:svrport",
                   "w:shareddir", "w:renpass", "w:renaddr", "w:renport"}));
  // Cleared so that the read check below sees only the loads.
  store.calls.clear();

  TClientSettings loaded;
  LoadServerSettings(store, loaded);
  EXPECT_EQ(loaded.svrname, "srv01");
  EXPECT_EQ(loaded.shareddir, "/srv/velta");
  EXPECT_EQ(loaded.renpass, "");  // The link group is separate.
  LoadLinkSettings(store, loaded);
  EXPECT_EQ(loaded, saved);
  EXPECT_EQ(store.calls,
            (Calls{"r:svrname", "r:usename", "r:useaddr", "r:svrport",
                   "r:shareddir", "r:renpass", "r:renaddr", "r:renport"}));
}

TEST(ClientSettings, MissingValueKeepsCurrentOne) {
  MemorySettingsStore store;
  // usename has no entry at all, while svrport is present with an empty text; this separates
  // missing from empty.
  store.values = {{"svrname", "new-server"}, {"svrport", ""}};
  TClientSettings settings = Filled();
  LoadServerSettings(store, settings);
  EXPECT_EQ(settings.svrname, "new-server");
  EXPECT_EQ(settings.usename, "山田");  // Missing: kept.
  EXPECT_EQ(settings.svrport, "");      // Present and empty: taken.

  TClientSettings first_run;
  LoadServerSettings(store, first_run);
  LoadLinkSettings(store, first_run);
  EXPECT_EQ(first_run.usename, "");
  EXPECT_EQ(first_run.renpass, "");
}

TEST(ClientSettings, StoreErrorStopsAtThatValue) {
  MemorySettingsStore store;
  store.values = {{"svrport", "701"}};
  // svrname is writable. useaddr has no stored value, so its refusal raises KeyCreateError.
  // svrport is never reached.
  store.unwritable = {"useaddr", "svrport"};
  try {
    SaveServerSettings(store, Filled());
    FAIL() << "no error";
  } catch (const ESettingsStoreError& e) {
    EXPECT_STREQ(e.what(), "ｷｰ useaddr の作成に失敗しました");
  }
  EXPECT_EQ(store.values.at("svrname"), "srv01");  // Written before.
  EXPECT_EQ(store.values.count("useaddr"), 0u);
  EXPECT_EQ(store.values.at("svrport"), "701");  // Never reached.

  store.values = {{"svrname", "a"}, {"usename", "b"}};
  // The wrong type on the second field throws after svrname was already loaded, and no later read
  // follows.
  store.wrong_type = {"usename"};
  TClientSettings settings;
  EXPECT_THROW(LoadServerSettings(store, settings), ESettingsStoreError);
  EXPECT_EQ(settings.svrname, "a");
  EXPECT_EQ(store.calls.back(), "r:usename");
}

TEST(ClientSettings, ErrorTextsNameTheSetting) {
  EXPECT_STREQ(KeyCreateError("svrport").what(),
               "ｷｰ svrport の作成に失敗しました");
  EXPECT_STREQ(WriteError("svrport").what(), "'svrport' の設定に失敗しました");
  EXPECT_STREQ(ReadError("svrport").what(), "'svrport' の取得に失敗しました");
  EXPECT_STREQ(DataTypeError("svrport").what(), "'svrport' のﾃﾞｰﾀ型が不正です");
}

}  // namespace
}  // namespace velta
