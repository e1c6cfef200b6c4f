/*
 * Tests the socket component base and its TCP client and server against a fake resolver with fixed
 * answers that records each host look-up. The fixture routes every OnError call into codes_ and
 * texts_, so an empty codes_ proves that a step reported nothing. The cases cover name and port
 * resolution, bad port text, queries without a connected socket, send and receive limits on a
 * nonblocking pair, graceful close, teardown of open components, and accept when the process has
 * no descriptors left.
 */
#include "net/custom_wsocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "net/poll_event_loop.h"
#include "net/tcp_client.h"
#include "net/tcp_server.h"
#include "net/testing/net_test_support.h"

namespace velta {
namespace {

// Answers only protocol 6 and the telnet service over tcp. It returns 11001 for any host not in
// hosts, and appends each asked name to lookups so a test can count how many names reached the
// resolver.
class FakeResolver : public Resolver {
 public:
  bool ProtocolName(int number, std::string* name) override {
    if (number != 6) return false;
    *name = "tcp";
    return true;
  }
  bool ServicePort(const std::string& name, const std::string& protocol,
                   std::uint16_t* port) override {
    if (name != "telnet" || protocol != "tcp") return false;
    *port = htons(23);
    return true;
  }
  int HostAddress(const std::string& name, std::uint32_t* address) override {
    lookups.push_back(name);
    auto it = hosts.find(name);
    if (it == hosts.end()) return 11001;
    *address = ::inet_addr(it->second.c_str());
    return 0;
  }
  int LocalName(std::string* name) override {
    *name = "pc12";
    return 0;
  }

  std::map<std::string, std::string> hosts = {
      {"server1", "10.1.2.3"},
      {"pc12", "192.168.1.5"},
      {"255.255.255.255", "255.255.255.255"}};
  std::vector<std::string> lookups;
};

class CustomWSocketTest : public ::testing::Test {
 protected:
  CustomWSocketTest() : client_(loop_) {
    client_.SetResolver(&resolver_);
    client_.OnError = [this](TCustomWSocket*, int code, const std::string& t) {
      codes_.push_back(code);
      texts_.push_back(t);
    };
  }
  PollEventLoop loop_;
  FakeResolver resolver_;
  TTCPClient client_;
  std::vector<int> codes_;
  std::vector<std::string> texts_;
};

// A bare socket starts with protocol 0 and no handle, while the TCP client reports protocol 6, the
// number the fake names tcp.
TEST_F(CustomWSocketTest, StartsReadyWithTheTcpProtocol) {
  TCustomWSocket base(loop_);
  EXPECT_EQ(base.State(), ssClosed);
  EXPECT_EQ(base.Protocol(), 0);
  EXPECT_EQ(base.SocketType(), 3);
  EXPECT_EQ(base.SocketHandle(), -1);
  EXPECT_EQ(base.Version(), "1.1");
  EXPECT_EQ(client_.Protocol(), 6);
  EXPECT_EQ(client_.SocketType(), 1);
  EXPECT_EQ(client_.LastError(), 0);
}

TEST_F(CustomWSocketTest, ResolveAddressLooksUpOnlyWhatIsNotDotted) {
  struct Case {
    const char* name;
    const char* host;
    const char* port;
    bool ok;
    const char* address;
    int port_number;
    int lookups;
  };
  // Ports wrap to 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. Dotted text skips the
  // resolver, but the all-ones address still goes to it once, which is why the fake maps that text
  // to itself.
  const Case kCases[] = {
      {"dotted-no-lookup", "192.168.1.5", "701", true, "192.168.1.5", 701, 0},
      {"port-truncated-to-16-bits", "10.0.0.1", "70000", true, "10.0.0.1", 4464,
       0},
      {"negative-port-truncated", "10.0.0.1", "-1", true, "10.0.0.1", 65535, 0},
      {"service-name", "10.0.0.1", "telnet", true, "10.0.0.1", 23, 0},
      {"broadcast-looked-up", "255.255.255.255", "701", true, "255.255.255.255",
       701, 1},
      {"host-name", "server1", "9821", true, "10.1.2.3", 9821, 1},
      {"unknown-host", "nosuch", "701", false, "", 0, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    resolver_.lookups.clear();
    codes_.clear();
    texts_.clear();
    sockaddr_in address{};
    EXPECT_EQ(client_.ResolveAddress(c.host, c.port, &address), c.ok);
    EXPECT_EQ(static_cast<int>(resolver_.lookups.size()), c.lookups);
    if (c.ok) {
      EXPECT_EQ(address.sin_family, AF_INET);
      EXPECT_EQ(address.sin_addr.s_addr, ::inet_addr(c.address));
      EXPECT_EQ(ntohs(address.sin_port), c.port_number);
      EXPECT_TRUE(codes_.empty());
    } else {
      // A failed look-up reports 11001 with its text through OnError and also leaves the code in
      // LastError.
      EXPECT_EQ(codes_, std::vector<int>{11001});
      EXPECT_EQ(texts_, std::vector<std::string>{"Host not found"});
      EXPECT_EQ(client_.LastError(), 11001);
    }
  }
}

TEST_F(CustomWSocketTest, BadPortTextRaisesOutOfOpenAndOpensNothing) {
  const int before = testing::OpenDescriptorCount();
  // Letters, empty text, trailing junk, a value too large and an embedded space all make Open
  // throw before a socket exists. The state stays closed, nothing is reported and the descriptor
  // count is unchanged.
  for (const char* port : {"abc", "", "12x", "99999999999", "7 01"}) {
    SCOPED_TRACE(port);
    client_.SetHost("127.0.0.1");
    client_.SetPort(port);
    EXPECT_THROW(client_.Open(), EPortConversionError);
    EXPECT_EQ(client_.State(), ssClosed);
    EXPECT_EQ(client_.SocketHandle(), -1);
  }
  EXPECT_TRUE(codes_.empty());
  EXPECT_EQ(testing::OpenDescriptorCount(), before);
}

TEST_F(CustomWSocketTest, ResolvePortListensOnAnyAddress) {
  sockaddr_in address{};
  ASSERT_TRUE(client_.ResolvePort("701", &address));
  EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_ANY));
  EXPECT_EQ(ntohs(address.sin_port), 701);
  TCustomWSocket base(loop_);  // protocol 0 is unknown to the fake
  base.SetResolver(&resolver_);
  // Fails because the fake's ProtocolName has no name for 0.
  EXPECT_FALSE(base.ResolvePort("701", &address));
}

TEST_F(CustomWSocketTest, SystemDatabasesKnowServicesAndLocalhost) {
  // This client gets no SetResolver call, so the checks depend on the machine knowing telnet as
  // port 23 and localhost as the loopback address.
  TTCPClient client(loop_);
  sockaddr_in address{};
  ASSERT_TRUE(client.ResolveAddress("localhost", "telnet", &address));
  EXPECT_EQ(ntohs(address.sin_port), 23);
  EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  char name[256] = {};
  ::gethostname(name, sizeof(name));
  EXPECT_EQ(client.LocalHostName(), name);
}

TEST_F(CustomWSocketTest, QueriesAnswerEmptyWithoutASocket) {
  // Handle -1 gives empty text without an error; the local address is the fake's host name, pc12,
  // looked up in its hosts.
  EXPECT_EQ(client_.LocalPort(-1), "");
  EXPECT_EQ(client_.PeerAddress(-1), "");
  EXPECT_EQ(client_.LocalHostName(), "pc12");
  EXPECT_EQ(client_.LocalHostAddress(), "192.168.1.5");
  int unconnected = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(client_.PeerAddress(unconnected), "");
  ::close(unconnected);
  EXPECT_TRUE(codes_.empty());
}

TEST_F(CustomWSocketTest, SendGivesUpSilentlyAfterTheWouldBlockLimit) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
  // 8 << 20 is 8388608 bytes. SendTextOn stops without reporting once the socket keeps refusing
  // more, so the reader drains some of the text but not all.
  const std::string text(8 << 20, 'x');  // far more than the buffers hold
  client_.SendTextOn(pair[0], 0, text);
  EXPECT_TRUE(codes_.empty());
  std::size_t arrived = 0;
  char buffer[65536];
  for (ssize_t n; (n = ::recv(pair[1], buffer, sizeof(buffer), 0)) > 0;) {
    arrived += static_cast<std::size_t>(n);
  }
  EXPECT_GT(arrived, 0u);
  EXPECT_LT(arrived, text.size());
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST_F(CustomWSocketTest, ReceiveWithNothingWaitingOrAfterCloseIsEmpty) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
  // Both reads give empty text, one with nothing waiting and one after the peer closed, and
  // neither counts as an error.
  EXPECT_EQ(client_.ReceiveTextOn(pair[0], 0), "");
  ASSERT_EQ(::write(pair[1], "abc", 3), 3);
  EXPECT_EQ(client_.ReceiveTextOn(pair[0], 0), "abc");
  ::close(pair[1]);
  EXPECT_EQ(client_.ReceiveTextOn(pair[0], 0), "");
  EXPECT_TRUE(codes_.empty());
  ::close(pair[0]);
}

TEST_F(CustomWSocketTest, GracefulCloseOfANeverConnectedSocketSucceeds) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The descriptor is still closed and the variable set to -1.
  client_.GracefulClose(&fd);
  EXPECT_EQ(fd, -1);
  EXPECT_TRUE(codes_.empty());  // 10057 from shutdown is tolerated

  // On a number that is not open, the variable is left as it was and one error, 10038, is
  // reported.
  int gone = 4000;  // not an open descriptor
  client_.GracefulClose(&gone);
  EXPECT_EQ(gone, 4000);
  EXPECT_EQ(codes_, std::vector<int>{10038});
}

TEST_F(CustomWSocketTest, ErrorWithoutHandlerStaysInLastError) {
  TCustomWSocket base(loop_);
  // With no OnError set, the code only lands in LastError, and ErrorText turns it into a message;
  // 0 has its own text.
  base.ReportError(10061);
  EXPECT_EQ(base.LastError(), 10061);
  EXPECT_EQ(base.ErrorText(), "Connection refused");
  base.ReportError(0);
  EXPECT_EQ(base.ErrorText(), "Not a Winsock error");
}

TEST_F(CustomWSocketTest, DestroyingAnOpenComponentClosesItsSockets) {
  const int before = testing::OpenDescriptorCount();
  {
    TTCPServer server(loop_);
    // Port 0 lets the system pick one, and the client reads it back with LocalPort on the
    // listening handle.
    server.SetPort("0");
    server.Open();
    ASSERT_EQ(server.State(), ssListening);
    TTCPClient client(loop_);
    client.SetHost("127.0.0.1");
    client.SetPort(server.LocalPort(server.SocketHandle()));
    client.Open();
    ASSERT_TRUE(testing::StepUntil(
        loop_, [&] { return server.Clients().Count() == 1; }));
    EXPECT_GT(testing::OpenDescriptorCount(), before);
  }
  // Destroying the open client and server closes every descriptor they held and leaves the loop
  // with no watches.
  EXPECT_EQ(testing::OpenDescriptorCount(), before);
  EXPECT_EQ(loop_.WatchCount(), 0u);
}

TEST_F(CustomWSocketTest, AcceptOutOfDescriptorsBacksOffAndRecovers) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer runtime needs free descriptors itself";
#endif
  TTCPServer server(loop_);
  std::vector<int> codes;
  server.OnError = [&](TCustomWSocket*, int code, const std::string&) {
    codes.push_back(code);
  };
  server.SetPort("0");
  server.Open();
  const int port = std::stoi(server.LocalPort(server.SocketHandle()));
  const int peer = testing::ConnectLoopback(port);
  ASSERT_GE(peer, 0);

  // Use up every descriptor number below a lowered limit.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  // The soft limit sits 8 above the peer's number, so dup fills every free number below it until
  // it fails.
  low.rlim_cur = static_cast<rlim_t>(peer) + 8;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> fillers;
  for (int fd; (fd = ::dup(peer)) >= 0;) fillers.push_back(fd);

  // Over 350 ms the server may report only one to six failures, each 10024, and accepts nothing.
  testing::StepFor(loop_, 350);
  // Reported, but the loop looks again only now and then instead of
  // failing the same accept on every pass.
  EXPECT_GE(codes.size(), 1u);
  EXPECT_LE(codes.size(), 6u);
  for (int code : codes) EXPECT_EQ(code, 10024);
  EXPECT_EQ(server.Clients().Count(), 0);

  // Freeing the fillers and restoring the limit lets the waiting connection be accepted.
  for (int fd : fillers) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_TRUE(
      testing::StepUntil(loop_, [&] { return server.Clients().Count() == 1; }));
  ::close(peer);
}

}  // namespace
}  // namespace velta
