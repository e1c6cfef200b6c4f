/*
 * Tests IniSettingsStore against real INI files in a temporary folder. It covers the
 * program-specific path and file layout, round trips through the group functions, reads of missing
 * and hand-edited values, refusal of non-text values, and errors from paths that cannot be used.
 * SetUp redirects the user-scope INI location for each test, so no test touches the user's real
 * configuration.
 */
#include "client/settings/ini_settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "client/settings/client_settings.h"

namespace velta {
namespace {

// Points the user's INI location at a fresh temporary folder.
class IniSettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config_.isValid());
    // QSettings::setPath changes a process-wide location, so each test points it at its own fresh
    // folder before any store is used.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       config_.path());
  }

  QByteArray ReadFile(const QString& path) {
    QFile file(path);
    // A missing or unreadable file yields an empty array instead of failing the test.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
  }

  void WriteFile(const QString& path, const QByteArray& bytes) {
    // Parent folders are created first, so a path under a not-yet-existing PelmotApp folder can be
    // written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QTemporaryDir config_;
};

TEST_F(IniSettingsStoreTest, RoundTripAtTheProgramsLocation) {
  const QString path = ProgramSettingsPath("velta");
  EXPECT_EQ(path, config_.filePath("PelmotApp/velta.ini"));

  const TClientSettings saved{"192.168.0.10", "山田 太郎",       "pc-yamada",
                              "701",          "/srv/共有, 予定", "peer01",
                              "702",          "/srv/velta"};
  {
    IniSettingsStore store(path);
    SaveServerSettings(store, saved);
    SaveLinkSettings(store, saved);
  }
  const QByteArray file = ReadFile(path);
  // Each setting is its own section holding a key of the same name.
  EXPECT_TRUE(file.contains("[svrport]\nsvrport=701\n")) << file.data();
  EXPECT_TRUE(file.contains("[svrname]\nsvrname=192.168.0.10\n"));
  EXPECT_TRUE(file.contains("[shareddir]\nshareddir=/srv/velta\n"));

  IniSettingsStore store(path);
  TClientSettings loaded;
  LoadServerSettings(store, loaded);
  LoadLinkSettings(store, loaded);
  // The comma in renpass comes back as part of one text rather than as a list, which the equality
  // check relies on.
  EXPECT_EQ(loaded, saved);
}

TEST_F(IniSettingsStoreTest, EachProgramNameHasItsOwnSettings) {
  IniSettingsStore velta(ProgramSettingsPath("velta"));
  IniSettingsStore copy(ProgramSettingsPath("velta2"));
  velta.WriteText("svrname", "main-server");
  // The copy's file does not exist yet, so its read finds nothing rather than the other program's
  // value.
  EXPECT_EQ(copy.ReadText("svrname"), std::nullopt);
  copy.WriteText("svrname", "test-server");
  EXPECT_EQ(velta.ReadText("svrname"), "main-server");
  EXPECT_EQ(copy.ReadText("svrname"), "test-server");
}

TEST_F(IniSettingsStoreTest, MissingFileGroupOrValueReadsAsNothing) {
  const QString path = config_.filePath("PelmotApp/velta.ini");
  IniSettingsStore store(path);
  EXPECT_EQ(store.ReadText("svrname"), std::nullopt);  // No file yet.
  WriteFile(path, "[svrname]\nother=1\n[usename]\nusename=\n");
  EXPECT_EQ(store.ReadText("svrname"), std::nullopt);  // Group, no value.
  EXPECT_EQ(store.ReadText("useaddr"), std::nullopt);  // No group.
  EXPECT_EQ(store.ReadText("usename"), "");
}

TEST_F(IniSettingsStoreTest, ValueEditedByHandIsSeenOnNextRead) {
  const QString path = config_.filePath("PelmotApp/velta.ini");
  IniSettingsStore store(path);
  store.WriteText("svrport", "701");
  // This overwrites what WriteText saved. Because each call opens the file afresh, the next read
  // sees the edit.
  WriteFile(path, "[svrport]\nsvrport=8701\n");
  EXPECT_EQ(store.ReadText("svrport"), "8701");
}

TEST_F(IniSettingsStoreTest, ValueThatIsNotATextIsRefused) {
  const QString path = config_.filePath("PelmotApp/velta.ini");
  // An unquoted comma parses as a list and @ByteArray as a byte array, so both fail the text-type
  // check in ReadText.
  WriteFile(path,
            "[svrname]\nsvrname=a, b\n[svrport]\nsvrport=@ByteArray(701)\n");
  IniSettingsStore store(path);
  struct Case {
    const char* name;
    const char* message;
  };
  for (const Case& c : {Case{"svrname", "'svrname' のﾃﾞｰﾀ型が不正です"},
                        Case{"svrport", "'svrport' のﾃﾞｰﾀ型が不正です"}}) {
    try {
      store.ReadText(c.name);
      ADD_FAILURE() << c.name << " was read";
    } catch (const ESettingsStoreError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST_F(IniSettingsStoreTest, UnusableStoreReportsItsErrorText) {
  // A folder where the file should be: it can be neither read nor written,
  // whatever the user's rights.
  const QString path = config_.filePath("PelmotApp/velta.ini");
  // A folder is created at the file's own path.
  ASSERT_TRUE(QDir().mkpath(path));
  IniSettingsStore store(path);
  TClientSettings settings;
  settings.svrname = "kept";
  try {
    SaveServerSettings(store, settings);
    FAIL() << "saved into a folder";
  } catch (const ESettingsStoreError& e) {
    // The first field's write fails, and since no section existed it reports a key-creation error.
    EXPECT_STREQ(e.what(), "ｷｰ svrname の作成に失敗しました");
  }
  try {
    LoadServerSettings(store, settings);
    FAIL() << "read from a folder";
  } catch (const ESettingsStoreError& e) {
    // Opening a folder as the file gives QSettings an AccessError, which ReadText reports as a
    // read error.
    EXPECT_STREQ(e.what(), "'svrname' の取得に失敗しました");
  }
  // Neither failure changed the value held in memory.
  EXPECT_EQ(settings.svrname, "kept");
}

TEST_F(IniSettingsStoreTest, FailedWriteIsNotSeenByLaterReads) {
  // The file's folder is replaced by a plain file after a first save, so
  // the file is still readable from QSettings' cache but cannot be written.
  const QString dir = config_.filePath("blocked");
  const QString path = dir + "/velta.ini";
  IniSettingsStore store(path);
  // The first save succeeds, so QSettings has cached svrname for this file.
  store.WriteText("svrname", "old");
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir().rmdir(dir));
  // A plain file with the folder's name makes the next sync fail with an access error.
  WriteFile(dir, "not a folder");
  EXPECT_THROW(store.WriteText("svrname", "new"), ESettingsStoreError);
  // A fresh store reads through the same cache, which WriteText put back after the failure, so
  // "new" must not appear.
  EXPECT_NE(IniSettingsStore(path).ReadText("svrname"),
            std::optional<std::string>("new"));
}

}  // namespace
}  // namespace velta
