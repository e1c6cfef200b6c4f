// A notice of the server ("全送信") reaches a client program as a telegram:
// the server logic and a whole client program in one process, the client
// logged in to the server and receiving telegrams on a port of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

#include "client/app/client_options_for_test.h"
#include "client/app/client_program.h"
#include "client/main_window/main_window.h"
#include "client/common/main_window_texts.h"
#include "client/settings/memory_settings_store.h"
#include "client/telegram/telegram_form.h"
#include "client/common/window_test_support.h"
#include "desktop/fake_platform_ui.h"
#include "desktop/qt_event_loop.h"
#include "schedule/test_support.h"
#include "server/schedule_server.h"

namespace velta {
namespace {

using ::testing::ElementsAre;
using ::velta::testing::StepUntil;
using ::velta::testing::TempFolder;
using ::velta::testing::WriteBytes;

// Today at `hour`:`minute`:`second`, local time.
std::time_t TodayAt(int hour, int minute, int second) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::mktime(&local);
}

TEST(ServerNoticeTest, NoticeToAllReachesTheClientInTheServerForm) {
  TempFolder shared;
  WriteBytes(shared / "velta.lst", "6,5,Abe\r\n");
  WriteBytes(shared / "user.dat", "");
  WriteBytes(shared / "addr.dat", "");
  QtEventLoop loop;
  ScheduleServer server(loop, "0", "総務");
  server.SetFolder(shared.path());
  server.SetClock([] { return TodayAt(9, 5, 7); });
  std::string server_error;
  server.OnServerError = [&](const std::string& e) { server_error = e; };
  server.StartListening();
  ASSERT_TRUE(server.Listening()) << server_error;

  MemorySettingsStore store;
  store.values = {{"svrname", "127.0.0.1"},
                  {"svrport", server.Listener().LocalPort(
                                  server.Listener().SocketHandle())},
                  {"usename", "Abe"}};
  FakePlatformUi ui;
  ClientProgram client(testing::ClientOptionsForTest(shared.path(), store, ui));
  ASSERT_TRUE(client.Start());
  TForm1* form = client.MainWindow();
  ASSERT_TRUE(StepUntil([&] {
    return form->StatusText(0).endsWith(kLoggedInSuffix) &&
           server.ConnectedCount() == 1;
  }));
  ASSERT_THAT(server.Rows(), ElementsAre("127.0.0.1"));

  // The notice goes to the row's address at the client's telegram port.
  TForm8* telegrams = client.Telegrams();
  server.SetNoticePort(telegrams->Listener().LocalPort());
  server.SendNoticeToAll("会議室変更");
  const QString expected =
      QStringLiteral("9:05:07 サーバーから 会議室変更 とのことです");
  ASSERT_TRUE(StepUntil([&] { return !ui.Texts().empty(); }));
  EXPECT_THAT(telegrams->Inbox().History(),
              ElementsAre(expected.toStdString()));
  EXPECT_EQ(form->StatusText(0), expected);
  // The box also says where the notice came from: the server itself.
  EXPECT_THAT(ui.Texts(),
              ElementsAre(expected + QStringLiteral("\n\n送信元: 127.0.0.1")));
}

}  // namespace
}  // namespace velta
