/*
 * Tests that a TCP client keeps the event loop running while a host name is looked up on a helper
 * thread. GatedResolver blocks every host look-up until Open is called, standing in for a silent
 * name server. Fixture opens the gate on teardown so that blocked threads can return. The cases
 * cover unknown, refused and successful connects, a connect time-out, Close cancelling a pending
 * look-up, and data sent before the answer arrives.
 */
#include "net/host_lookup.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "net/poll_event_loop.h"
#include "net/tcp_client.h"
#include "net/testing/net_test_support.h"

namespace velta {
namespace {

// Name service that answers only when the test lets it: stands for a name
// server that does not answer.
class GatedResolver : public Resolver {
 public:
  bool ProtocolName(int number, std::string* name) override {
    *name = "tcp";
    return number == 6;
  }
  bool ServicePort(const std::string&, const std::string&,
                   std::uint16_t*) override {
    return false;
  }
  // Counts the call before waiting, so a test can tell that the helper thread has reached the
  // resolver while it is still blocked.
  int HostAddress(const std::string& name, std::uint32_t* address) override {
    std::unique_lock<std::mutex> lock(mutex_);
    ++asked_;
    gate_changed_.wait(lock, [&] { return open_; });
    auto it = hosts_.find(name);
    if (it == hosts_.end()) return 11001;
    *address = ::inet_addr(it->second.c_str());
    return 0;
  }
  int LocalName(std::string* name) override {
    *name = "pc12";
    return 0;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    gate_changed_.notify_all();
  }
  int Asked() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable gate_changed_;
  bool open_ = false;
  int asked_ = 0;
  // server1 points at loopback, so a connect to it reaches a listener the test opened.
  std::map<std::string, std::string> hosts_ = {{"server1", "127.0.0.1"}};
};

struct Fixture {
  PollEventLoop loop;
  GatedResolver resolver;  // outlives every look-up started in a test
  std::vector<int> codes;
  TTCPClient client{loop};
  Fixture() {
    client.SetResolver(&resolver);
    client.OnError = [this](TCustomWSocket*, int code, const std::string&) {
      codes.push_back(code);
    };
  }
  ~Fixture() {
    resolver.Open();  // lets helper threads end
    testing::StepFor(loop, 20);
  }
};

TEST(HostLookupTest, TheLoopRunsOnWhileANameIsLookedUp) {
  struct Case {
    const char* name;
    const char* host;
    bool listen;
    int error;  // reported once the name service answers
  };
  // unknown-name fails with 11001 after the answer. known-name-refused resolves, but nothing
  // listens on the unused port. known-name-connects reaches a listener and reports no error.
  const Case kCases[] = {
      {"unknown-name", "nosuch", false, 11001},
      {"known-name-refused", "server1", false, 10061},
      {"known-name-connects", "server1", true, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    int port = testing::UnusedPort();
    int listener = -1;
    if (c.listen) listener = testing::ListenLoopback(&port);
    bool connected = false;
    f.client.OnConnect = [&](TCustomWSocket*, int) { connected = true; };
    f.client.SetHost(c.host);
    f.client.SetPort(std::to_string(port));
    f.client.Open();
    EXPECT_EQ(f.client.State(), ssConnecting);
    // Timers still fire while the name service keeps silent.
    bool ticked = false;
    // The timer fires while the resolver is still blocked, which shows that the loop was not held
    // up.
    f.loop.StartTimer(10, false, [&] { ticked = true; });
    ASSERT_TRUE(testing::StepUntil(f.loop, [&] { return ticked; }));
    ASSERT_TRUE(
        testing::StepUntil(f.loop, [&] { return f.resolver.Asked() == 1; }));
    EXPECT_TRUE(f.codes.empty());
    f.resolver.Open();
    ASSERT_TRUE(testing::StepUntil(
        f.loop, [&] { return connected || !f.codes.empty(); }));
    if (c.error == 0) {
      EXPECT_TRUE(f.codes.empty());
    } else {
      EXPECT_EQ(f.codes, std::vector<int>{c.error});
    }
    f.client.Close();
    EXPECT_EQ(f.client.State(), ssClosed);
    if (listener >= 0) ::close(listener);
  }
}

TEST(HostLookupTest, ASilentNameServiceEndsInATimeOutAndCloseCancels) {
  Fixture f;
  // With the gate shut, the 50 ms connect wait runs out first, giving 10060 and a closed client.
  f.client.SetConnectWaitMs(50);
  f.client.SetHost("server1");
  f.client.SetPort("701");
  f.client.Open();
  ASSERT_TRUE(testing::StepUntil(f.loop, [&] { return !f.codes.empty(); }));
  EXPECT_EQ(f.codes, std::vector<int>{10060});
  EXPECT_EQ(f.client.State(), ssClosed);

  // A look-up abandoned by Close reports nothing when its answer comes.
  f.codes.clear();
  // A long wait rules out a time-out, so silence after the gate opens shows that Close dropped the
  // look-up.
  f.client.SetConnectWaitMs(60000);
  f.client.Open();
  f.client.Close();
  f.resolver.Open();
  testing::StepFor(f.loop, 50);
  EXPECT_TRUE(f.codes.empty());
  EXPECT_EQ(f.client.State(), ssClosed);
}

TEST(HostLookupTest, OneShotToANameDeliversAfterTheAnswer) {
  Fixture f;
  int port = 0;
  const int listener = testing::ListenLoopback(&port);
  f.client.SetHost("server1");
  f.client.SetPort(std::to_string(port));
  f.client.Open();
  // Text is sent and the client closed before the name is known, yet the text still goes out once
  // the answer comes; DeliveriesUnderWay falling to 0 marks that.
  f.client.SendText("a");
  f.client.Close();
  EXPECT_EQ(f.client.State(), ssClosed);
  f.resolver.Open();
  ASSERT_TRUE(testing::StepUntil(
      f.loop, [&] { return f.client.DeliveriesUnderWay() == 0; }));
  const int far = testing::AcceptBlocking(listener);
  EXPECT_EQ(testing::ReadAll(far), "a");
  EXPECT_TRUE(f.codes.empty());
  ::close(far);
  ::close(listener);
}

}  // namespace
}  // namespace velta
