/*
 * Tests TelegramListener end to end over loopback, partly with a real TelegramSender. The fixture
 * listens on a system-chosen port and records every delivered telegram; the tests cover composed
 * CP932 text, messages refused before sending, unreachable recipients, telegrams written in
 * pieces, the length bound, the idle timeout, empty connections and a port already taken.
 */
#include "client/telegram/telegram_listener.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "client/telegram/telegram_sender.h"
#include "net/poll_event_loop.h"
#include "net/testing/net_test_support.h"
#include "schedule/cp932.h"

namespace velta {
namespace {

using testing::ConnectLoopback;
using testing::StepFor;
using testing::StepUntil;
using testing::UnusedPort;
using testing::WriteAll;

// "亜" in CP932: two bytes, the second of which looks like a lead byte.
const std::string kA = "\x88\x9F";

std::string Repeat(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// A listener on a free loopback port, collecting what it receives.
class TelegramListenerTest : public ::testing::Test {
 protected:
  TelegramListenerTest() : listener_(loop_, "0") {
    listener_.OnTelegram = [this](const std::string& text, const std::string&) {
      received_.push_back(text);
    };
  }
  void SetUp() override {
    ASSERT_TRUE(listener_.Open());
    port_ = listener_.LocalPort();
  }
  bool WaitFor(std::size_t count) {
    return StepUntil(loop_, [&] { return received_.size() >= count; });
  }
  bool WaitIdle() {
    return StepUntil(loop_,
                     [&] { return listener_.PendingConnections() == 0; });
  }
  // Connects to the listener and waits until it has taken the connection.
  int Connect() {
    // Waiting for the pending count to rise means the listener has accepted this connection before
    // the test writes to or closes it.
    const std::size_t before = listener_.PendingConnections();
    const int fd = ConnectLoopback(std::stoi(port_));
    EXPECT_TRUE(StepUntil(
        loop_, [&] { return listener_.PendingConnections() > before; }));
    return fd;
  }
  // True once the far end has closed `fd` (end of file or reset).
  static bool ClosedByPeer(int fd) {
    char buffer[256];
    // MSG_DONTWAIT keeps the check from blocking: 0 is end of file and any error but EAGAIN or
    // EWOULDBLOCK a reset, while EAGAIN or bytes read mean the connection is still open.
    const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

  PollEventLoop loop_;
  TelegramListener listener_;
  std::string port_;
  std::vector<std::string> received_;
};

TEST_F(TelegramListenerTest, SenderDeliversComposedTextAsCp932) {
  struct Case {
    const char* name;
    const char* own_name;
    const char* expected;
  };
  const Case kCases[] = {
      {"own-name", "山田", "9:05:07 山田 さんから 会議室へ とのことです"},
      {"host-name", "", "9:05:07 pc01 さんから 会議室へとのことです"},
  };
  TelegramSender sender(loop_, port_);
  // The wire carries CP932: "山田" is 0x8E 0x52 0x93 0x63.
  ASSERT_EQ(EncodeCp932("山田"), "\x8E\x52\x93\x63");
  // A fixed clock and host name make the composed texts exact; one sender serves both cases, so
  // the second also shows it can send again after the first.
  sender.SetClock([] { return TimeOfDay{9, 5, 7}; });
  sender.SetHostName([] { return std::string("pc01"); });
  for (const Case& c : kCases) {
    received_.clear();
    EXPECT_EQ(sender.Send("127.0.0.1", c.own_name, "会議室へ"),
              TelegramSender::Result::kSent)
        << c.name;
    ASSERT_TRUE(WaitFor(1)) << c.name;
    EXPECT_EQ(received_[0], EncodeCp932(c.expected)) << c.name;
    // Each send is one short connection, so the client is expected closed once its telegram has
    // arrived.
    EXPECT_EQ(sender.Client().State(), ssClosed) << c.name;
  }
}

TEST_F(TelegramListenerTest, BlankAndUnencodableMessagesSendNothing) {
  TelegramSender sender(loop_, port_);
  EXPECT_EQ(sender.Send("127.0.0.1", "山田", ""),
            TelegramSender::Result::kBlank);
  EXPECT_EQ(sender.Send("127.0.0.1", "山田", " \u3000"),
            TelegramSender::Result::kBlank);
  // Texts the test expects CP932 cannot hold throw EncodingError; with the two blank ones, nothing
  // may reach the listener, which the 100 ms of stepping then confirms.
  EXPECT_THROW(sender.Send("127.0.0.1", "山田", "会議\U0001F600"),
               EncodingError);
  EXPECT_THROW(sender.Send("127.0.0.1", "\u00E9", "x"), EncodingError);
  StepFor(loop_, 100);
  EXPECT_EQ(listener_.PendingConnections(), 0u);
  EXPECT_TRUE(received_.empty());
}

TEST_F(TelegramListenerTest, UnreachableRecipientFails) {
  const std::string unused = std::to_string(UnusedPort());
  struct Case {
    const char* name;
    const char* address;
    std::string port;
  };
  const Case kCases[] = {
      {"refused", "127.0.0.1", unused},
      {"unknown-name", "no-such-host.invalid", port_},
      {"empty-address", "", port_},
  };
  for (const Case& c : kCases) {
    TelegramSender sender(loop_, c.port);
    std::vector<std::string> failed;
    sender.OnFailed = [&](const std::string& text) { failed.push_back(text); };
    // Nothing waits for the recipient: the failure comes from the loop.
    const TelegramSender::Result result =
        sender.Send(c.address, "山田", "会議室へ");
    // Either kFailed at once or kSent with the failure told later through OnFailed is accepted;
    // only kBlank would be wrong.
    EXPECT_NE(result, TelegramSender::Result::kBlank) << c.name;
    if (result == TelegramSender::Result::kSent) {
      ASSERT_TRUE(StepUntil(loop_, [&] { return !failed.empty(); })) << c.name;
      EXPECT_EQ(failed, std::vector<std::string>{"会議室へ"}) << c.name;
    }
    EXPECT_EQ(sender.Client().State(), ssClosed) << c.name;
    // A failure does not spoil the next send.
    if (c.port == port_) {
      EXPECT_EQ(sender.Send("127.0.0.1", "山田", "x"),
                TelegramSender::Result::kSent)
          << c.name;
      // A send still on its way ends with its sender.
      ASSERT_TRUE(StepUntil(
          loop_, [&] { return sender.Client().DeliveriesUnderWay() == 0; }));
    }
  }
  EXPECT_TRUE(WaitFor(2));
}

TEST_F(TelegramListenerTest, PiecesOfOneConnectionMakeOneTelegram) {
  const std::string text = Repeat(kA, 1500);  // 3000 bytes, three reads
  const int fd = Connect();
  // Five writes, four of 700 bytes and one of 200, with loop steps between, so the text arrives
  // over several reads.
  for (std::size_t at = 0; at < text.size(); at += 700) {
    WriteAll(fd, text.substr(at, 700));
    StepFor(loop_, 10);
  }
  EXPECT_TRUE(received_.empty());  // nothing before the sender closes
  ::close(fd);
  ASSERT_TRUE(WaitFor(1));
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(received_.size(), 1u);
  EXPECT_EQ(received_[0], text);
}

TEST_F(TelegramListenerTest, LongTelegramIsCutAtTheBoundAndClosed) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t expected;
    bool cut;
  };
  // 2048 characters are exactly 4096 bytes, not over the bound; 2600 are 5200 bytes, cut to 4096;
  // behind "x" the pairs start at odd offsets, so 1 + 2 × 2047 = 4095 fits and the next pair would
  // reach 4097; 9000 ASCII bytes cut to 4096.
  const Case kCases[] = {
      {"exactly-the-bound", Repeat(kA, 2048), 4096, false},
      {"over-by-whole-characters", Repeat(kA, 2600), 4096, true},
      {"bound-inside-a-character", "x" + Repeat(kA, 2600), 4095, true},
      {"ascii", std::string(9000, 'z'), 4096, true},
  };
  for (const Case& c : kCases) {
    received_.clear();
    const int fd = Connect();
    WriteAll(fd, c.bytes);
    // An uncut telegram is delivered only once the sender closes, so in that branch the close has
    // to come before the wait.
    if (c.cut) {
      // The listener ends the telegram and the connection by itself.
      ASSERT_TRUE(WaitFor(1)) << c.name;
      EXPECT_TRUE(StepUntil(loop_, [&] { return ClosedByPeer(fd); })) << c.name;
      ::close(fd);
    } else {
      ::close(fd);
      ASSERT_TRUE(WaitFor(1)) << c.name;
    }
    ASSERT_TRUE(WaitIdle()) << c.name;
    ASSERT_EQ(received_.size(), 1u) << c.name;
    EXPECT_EQ(received_[0].size(), c.expected) << c.name;
    EXPECT_EQ(received_[0], c.bytes.substr(0, c.expected)) << c.name;
  }
}

TEST_F(TelegramListenerTest, SilentSenderIsClosedAfterTheIdleTime) {
  // With a 100 ms idle time and no close, only the idle timer can deliver "abc", and it also
  // disconnects, hence no pending connection and the peer seeing the close.
  listener_.SetIdleTimeoutMs(100);
  const int fd = Connect();
  WriteAll(fd, "abc");
  ASSERT_TRUE(WaitFor(1));
  EXPECT_EQ(received_[0], "abc");
  EXPECT_EQ(listener_.PendingConnections(), 0u);
  EXPECT_TRUE(StepUntil(loop_, [&] { return ClosedByPeer(fd); }));
  ::close(fd);
}

TEST_F(TelegramListenerTest, EmptyConnectionIsNoTelegram) {
  ::close(Connect());
  ASSERT_TRUE(WaitIdle());
  StepFor(loop_, 50);
  EXPECT_TRUE(received_.empty());
}

TEST_F(TelegramListenerTest, TakenPortIsReported) {
  TelegramListener second(loop_, port_);
  EXPECT_FALSE(second.Open());
  EXPECT_FALSE(second.Listening());
  // The second listener on the fixture's port must fail to open and report the Windows Sockets
  // error number in LastError.
  EXPECT_EQ(second.LastError(), 10048);
}

}  // namespace
}  // namespace velta
