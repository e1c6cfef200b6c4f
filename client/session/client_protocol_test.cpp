// The client's side of the update protocol against a real server socket in
// the same process, on the poll loop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "client/common/main_window_fakes.h"
#include "client/common/main_window_texts.h"
#include "client/common/schedule_reloader.h"
#include "client/session/server_session.h"
#include "client/session/tcp_server_connection.h"
#include "net/poll_event_loop.h"
#include "net/tcp_server.h"
#include "net/testing/net_test_support.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using ::testing::ElementsAre;
using testing::FakeScheduleViews;
using testing::FakeShell;
using ::testing::HasSubstr;
using testing::StepUntil;
using testing::TempFolder;
using testing::WriteBytes;
using enum ScheduleView;

// Wires a real TTCPServer and TcpServerConnection to one PollEventLoop. The server side records
// accepted sockets and received text. Connection events and deferred session work pass through
// Guard, so an exception becomes an entry in errors_ instead of ending the test.
class ClientProtocolTest : public ::testing::Test {
 protected:
  ClientProtocolTest() {
    server_.SetPort("0");
    server_.OnAccept = [this](TCustomWSocket*, int socket) {
      accepted_.push_back(socket);
    };
    server_.OnData = [this](TCustomWSocket*, int socket) {
      received_ += server_.ReceiveText(socket);
    };
    // Every connection event reaches the session through Guard, as the program's own guard would
    // run it.
    connection_.RouteEventsTo(session_,
                              [this](const auto& handler) { Guard(handler); });
    session_.Defer = [this](std::function<void()> work) {
      loop_.Post([this, work] { Guard(work); });
    };
    reloader_.OnListCopied = [this](const LineList&) { ++copies_; };
    // The list the session loads on connecting; the tests expect this one line in each view.
    WriteBytes(folder_ / "velta.lst", "5,3,山田年休\r\n");
  }

  // The program's error guard: what a handler raises is shown, here kept.
  void Guard(const std::function<void()>& handler) {
    try {
      handler();
    } catch (const std::exception& e) {
      errors_.push_back(e.what());
    }
  }

  // Starts the server on a free loopback port and connects the client.
  void Connect() {
    port_ = ListenPort();
    connection_.SetHost("127.0.0.1");
    connection_.SetPort(std::to_string(port_));
    connection_.Open();
    // Waits both for the server's accept and for the session's status text, which is set only once
    // Connected has run.
    ASSERT_TRUE(StepUntil(loop_, [&] {
      return !accepted_.empty() && !shell_.status[0].empty();
    }));
  }

  // Port 0 lets the system choose a free port.
  int ListenPort() {
    server_.Open();
    return std::stoi(server_.LocalPort(server_.SocketHandle()));
  }

  // Declared first so that it is built before the server and the connection that take it, and
  // destroyed after them.
  PollEventLoop loop_;
  TTCPServer server_{loop_};
  TempFolder folder_;
  FakeScheduleViews views_;
  FakeShell shell_;
  TcpServerConnection connection_{loop_};
  ScheduleReloader reloader_{views_, folder_.path()};
  ServerSession session_{connection_, reloader_, shell_};
  std::vector<int> accepted_;
  std::string received_;
  std::vector<std::string> errors_;
  int copies_ = 0;
  int port_ = 0;
};

TEST_F(ClientProtocolTest, ConnectingLogsInAndLoadsTheLists) {
  Connect();
  EXPECT_THAT(shell_.status[0], HasSubstr("127.0.0.1 のサーバーに"));
  EXPECT_THAT(shell_.status[0], HasSubstr(kLoggedInSuffix));
  EXPECT_EQ(views_.SpecialDayList(kDay), LineList{"5,3,山田年休"});
}

TEST_F(ClientProtocolTest, TheNoticeReachesTheServerAsOneLetter) {
  Connect();
  session_.SendUpdateNotice();
  ASSERT_TRUE(StepUntil(loop_, [&] { return !received_.empty(); }));
  EXPECT_EQ(received_, "a");
}

TEST_F(ClientProtocolTest, ALongBroadcastEndsInTheNewList) {
  Connect();
  std::string list;
  // Builds 200 lines "1,<day>,member<i>". i % 28 + 1 keeps days in 1..28: for example, i=27 gives
  // day 28 and i=28 gives day 1. Over 2500 bytes, the text needs more than one 1024-byte receive.
  for (int i = 1; i <= 200; ++i) {
    list += "1," + std::to_string(i % 28 + 1) + ",member" + std::to_string(i) +
            "\r\n";
  }
  ASSERT_GT(list.size(), 2500u);
  // The file is written before the bytes are sent, because the views are filled from velta.lst in
  // the folder, not from the bytes.
  WriteBytes(folder_ / "velta.lst", list);
  server_.SendText(accepted_[0], list);
  ASSERT_TRUE(StepUntil(
      loop_, [&] { return views_.SpecialDayList(kWeek).size() == 200u; }));
  EXPECT_GE(copies_, 1);
  // Equal day and month lists show that the one reload reached every view.
  EXPECT_EQ(views_.SpecialDayList(kDay), views_.SpecialDayList(kMonth));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ClientProtocolTest, TheClientLogsInAgainWhenTheServerComesBack) {
  // Retries run on real loop timers, guarded like other work; without Later, Lost schedules no
  // retry.
  session_.Later = [this](int delay_ms, std::function<void()> work) {
    loop_.StartTimer(delay_ms, false, [this, work] { Guard(work); });
  };
  Connect();
  const std::string port = std::to_string(port_);
  server_.Close();
  ASSERT_TRUE(StepUntil(loop_, [&] { return !shell_.connected; }));
  EXPECT_EQ(shell_.status[0], kNotConnectedStatus);
  EXPECT_FALSE(shell_.closing);
  EXPECT_TRUE(shell_.messages.empty());
  // Refused attempts go on quietly until the server listens again.
  testing::StepFor(loop_, 300);
  EXPECT_FALSE(shell_.connected);
  // The old port is reused because the session's retries keep the host and port they had.
  server_.SetPort(port);
  server_.Open();
  ASSERT_EQ(server_.State(), ssListening);
  ASSERT_TRUE(StepUntil(loop_, [&] { return shell_.connected; }));
  EXPECT_THAT(shell_.status[0], HasSubstr(kReconnectedPrefix));
  EXPECT_THAT(shell_.status[0], HasSubstr(kLoggedInSuffix));
  EXPECT_TRUE(shell_.messages.empty());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(ClientProtocolTest, AMissingListOnABroadcastIsReportedAndKeepsTheLists) {
  Connect();
  // Without the file the reload throws; Guard records the error, and the views keep the list
  // loaded at connect.
  std::filesystem::remove(folder_ / "velta.lst");
  server_.SendText(accepted_[0], "5,3,x\r\n");
  ASSERT_TRUE(StepUntil(loop_, [&] { return !errors_.empty(); }));
  EXPECT_THAT(errors_[0], HasSubstr("velta.lst"));
  EXPECT_EQ(views_.SpecialDayList(kMonth), LineList{"5,3,山田年休"});
  EXPECT_FALSE(shell_.closing);
}

}  // namespace
}  // namespace velta
