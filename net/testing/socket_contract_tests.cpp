// TTCPClient and TTCPServer on loopback, run on every loop implementation.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/tcp_client.h"
#include "net/tcp_server.h"
#include "net/testing/net_test_support.h"

namespace velta::testing {
namespace {

// The handler records every error's code and text in order. It captures this, so the ErrorLog must
// outlive the component that holds the handler.
struct ErrorLog {
  std::vector<int> codes;
  std::vector<std::string> texts;
  TOnError Handler() {
    return [this](TCustomWSocket*, int code, const std::string& text) {
      codes.push_back(code);
      texts.push_back(text);
    };
  }
};

// A listening TTCPServer on an ephemeral loopback port that collects, per
// connection, everything received until the peer closed.
class Collector {
 public:
  explicit Collector(EventLoop& loop) : server(loop) {
    server.SetPort("0");
    server.OnError = errors.Handler();
    // open[s] creates an empty entry, so a connection that sends nothing still ends up in done as
    // "".
    server.OnAccept = [this](TCustomWSocket*, int s) { open[s]; };
    server.OnData = [this](TCustomWSocket*, int s) {
      open[s] += server.ReceiveText(s);
    };
    server.OnClose = [this](TCustomWSocket*, int s) {
      // Text still buffered when the close event arrives is drained piece by piece until
      // ReceiveText returns empty. Only then is the connection's whole text moved to done.
      for (std::string piece = server.ReceiveText(s); !piece.empty();
           piece = server.ReceiveText(s)) {
        open[s] += piece;
      }
      done.push_back(open[s]);
      // Erasing the entry lets a later connection that reuses the same descriptor number start
      // with an empty string.
      open.erase(s);
    };
    server.Open();
  }
  // The listening socket's local port is the ephemeral port bound through SetPort("0").
  std::string PortText() { return server.LocalPort(server.SocketHandle()); }
  int PortNumber() { return std::stoi(PortText()); }

  TTCPServer server;
  ErrorLog errors;
  std::map<int, std::string> open;
  std::vector<std::string> done;
};

// The client connects to a port with no listener. 10061 is kWsaEConnRefused. The refusal must be
// reported once and must not move the client out of ssConnecting until Close.
TEST_P(SocketContractTest, RefusedConnectionReports10061AndStaysConnecting) {
  TTCPClient client(*loop_);
  ErrorLog errors;
  client.OnError = errors.Handler();
  bool connected = false;
  client.OnConnect = [&](TCustomWSocket*, int) { connected = true; };
  client.SetHost("127.0.0.1");
  client.SetPort(std::to_string(UnusedPort()));
  client.Open();
  EXPECT_EQ(client.State(), ssConnecting);
  ASSERT_TRUE(Step([&] { return !errors.codes.empty(); }));
  // Stepping a little longer shows that the refusal is not reported a second time.
  StepFor(*loop_, 30);
  EXPECT_EQ(errors.codes, std::vector<int>{10061});
  EXPECT_EQ(errors.texts, std::vector<std::string>{"Connection refused"});
  EXPECT_FALSE(connected);
  EXPECT_EQ(client.State(), ssConnecting);
  client.Close();
  EXPECT_EQ(client.State(), ssClosed);
  EXPECT_EQ(client.SocketHandle(), -1);
}

TEST_P(SocketContractTest, ListeningOnAPortInUseReports10048) {
  Collector first(*loop_);
  ASSERT_EQ(first.server.State(), ssListening);
  TTCPServer second(*loop_);
  ErrorLog errors;
  second.OnError = errors.Handler();
  second.SetPort(first.PortText());
  second.Open();
  // Nothing is stepped, so the error must be reported from inside Open itself.
  EXPECT_EQ(errors.codes, std::vector<int>{10048});
  EXPECT_EQ(errors.texts, std::vector<std::string>{"Address already in use"});
  EXPECT_EQ(second.State(), ssClosed);
  EXPECT_EQ(second.SocketHandle(), -1);
}

TEST_P(SocketContractTest, RestartedServerBindsDespiteLingeringConnections) {
  Collector first(*loop_);
  const std::string port = first.PortText();
  int peer = ConnectLoopback(first.PortNumber());
  ASSERT_TRUE(Step([&] { return first.server.Clients().Count() == 1; }));
  first.server.Close();  // the server closes first: TIME_WAIT on its port
  ::close(peer);
  TTCPServer again(*loop_);
  ErrorLog errors;
  again.OnError = errors.Handler();
  again.SetPort(port);
  again.Open();
  EXPECT_TRUE(errors.codes.empty());
  EXPECT_EQ(again.State(), ssListening);
}

TEST_P(SocketContractTest, ConnectEventSeesConnectingThenStateIsConnected) {
  Collector peer(*loop_);
  TTCPClient client(*loop_);
  std::vector<TSocketState> seen;
  client.OnConnect = [&](TCustomWSocket* sender, int socket) {
    EXPECT_EQ(sender, &client);
    EXPECT_EQ(socket, client.SocketHandle());
    // The state is recorded inside the handler. The test expects ssConnecting there and
    // ssConnected only after the handler returns.
    seen.push_back(client.State());
  };
  client.SetHost("127.0.0.1");
  client.SetPort(peer.PortText());
  client.Open();
  client.Open();  // ignored while connecting
  ASSERT_TRUE(Step([&] { return !seen.empty(); }));
  EXPECT_EQ(seen, std::vector<TSocketState>{ssConnecting});
  EXPECT_EQ(client.State(), ssConnected);
  const int handle = client.SocketHandle();
  client.Open();  // ignored while connected
  EXPECT_EQ(client.SocketHandle(), handle);
  EXPECT_FALSE(client.LocalPort(handle).empty());
}

TEST_P(SocketContractTest, PeerClosingAfterSendingGivesDataThenClose) {
  int port = 0;
  int listener = ListenLoopback(&port);
  TTCPClient client(*loop_);
  std::vector<std::string> events;
  std::string received;
  client.OnConnect = [&](TCustomWSocket*, int) { events.push_back("connect"); };
  client.OnData = [&](TCustomWSocket*, int) {
    events.push_back("data");
    received += client.ReceiveText();
  };
  client.OnClose = [&](TCustomWSocket*, int socket) {
    events.push_back("close");
    EXPECT_EQ(socket, client.SocketHandle());
  };
  client.SetHost("127.0.0.1");
  client.SetPort(std::to_string(port));
  client.Open();
  // Accept can finish before the loop has run, because the kernel completes the handshake into the
  // listener's queue.
  int far = AcceptBlocking(listener);
  WriteAll(far, std::string(2500, 'q'));
  ::close(far);
  ASSERT_TRUE(Step([&] { return client.State() == ssClosed; }));
  EXPECT_EQ(received, std::string(2500, 'q'));
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), "connect");
  EXPECT_EQ(events.back(), "close");
  // Everything between the first and last events must be data, so no event may come before connect
  // or after close.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i], "data");
  }
  EXPECT_EQ(client.SocketHandle(), -1);
  ::close(listener);
}

// 2500 bytes at no more than 1024 per read need at least three pieces, for example 1024 + 1024 +
// 452.
TEST_P(SocketContractTest, LongTextArrivesInPiecesOfAtMost1024) {
  Collector server(*loop_);
  TTCPClient client(*loop_);
  std::vector<std::size_t> pieces;
  std::string received;
  client.OnData = [&](TCustomWSocket*, int) {
    std::string piece = client.ReceiveText();
    pieces.push_back(piece.size());
    received += piece;
  };
  client.SetHost("127.0.0.1");
  client.SetPort(server.PortText());
  client.Open();
  ASSERT_TRUE(Step([&] {
    return client.State() == ssConnected &&
           server.server.Clients().Count() == 1;
  }));
  std::string text;
  // The letters cycle A to Z, so pieces delivered out of order or duplicated would change the
  // text.
  for (int i = 0; i < 2500; ++i) text += static_cast<char>('A' + i % 26);
  server.server.SendText(server.server.Clients().Items(0), text);
  ASSERT_TRUE(Step([&] { return received.size() == text.size(); }));
  EXPECT_EQ(received, text);
  EXPECT_GE(pieces.size(), 3u);
  for (std::size_t n : pieces) EXPECT_LE(n, 1024u);
}

TEST_P(SocketContractTest, EmptyTextSendsNothingAndReportsNothing) {
  Collector server(*loop_);
  TTCPClient client(*loop_);
  ErrorLog errors;
  client.OnError = errors.Handler();
  client.SetHost("127.0.0.1");
  client.SetPort(server.PortText());
  client.Open();
  client.SendText("");  // still connecting: no wait, no call
  ASSERT_TRUE(Step([&] { return client.State() == ssConnected; }));
  client.SendText("");
  client.Close();
  ASSERT_TRUE(Step([&] { return server.done.size() == 1; }));
  // The server's connection ends with no bytes, which shows that neither empty SendText wrote
  // anything.
  EXPECT_EQ(server.done[0], "");
  EXPECT_TRUE(errors.codes.empty());
}

TEST_P(SocketContractTest, ServerCloseEndsEveryClientWithoutCloseEvents) {
  Collector server(*loop_);
  int closes = 0;
  // This replaces the Collector's close handler, so only close events raised during the server's
  // Close would be counted.
  server.server.OnClose = [&](TCustomWSocket*, int) { ++closes; };
  std::vector<int> peers;
  for (int i = 0; i < 3; ++i)
    peers.push_back(ConnectLoopback(server.PortNumber()));
  ASSERT_TRUE(Step([&] { return server.server.Clients().Count() == 3; }));
  server.server.Close();
  EXPECT_EQ(server.server.Clients().Count(), 0);
  EXPECT_EQ(server.server.State(), ssClosed);
  EXPECT_EQ(server.server.SocketHandle(), -1);
  StepFor(*loop_, 30);
  EXPECT_EQ(closes, 0);
  for (int fd : peers) {
    // ReadAll returns "" at end of stream, so each far end sees an orderly end and no leftover
    // data.
    EXPECT_EQ(ReadAll(fd), "");  // each sees the end of its connection
    ::close(fd);
  }
  EXPECT_TRUE(server.errors.codes.empty());
}

TEST_P(SocketContractTest, ServerCloseEventSeesTheClientStillListed) {
  Collector server(*loop_);
  std::vector<int> counts;
  std::vector<std::string> addresses;
  // The handler runs while the closing client is still listed, so the count read here is 2, not 1.
  server.server.OnClose = [&](TCustomWSocket*, int socket) {
    counts.push_back(server.server.Clients().Count());
    addresses.push_back(server.server.PeerAddress(socket));
  };
  int keep = ConnectLoopback(server.PortNumber());
  int leave = ConnectLoopback(server.PortNumber());
  ASSERT_TRUE(Step([&] { return server.server.Clients().Count() == 2; }));
  // keep connected first and is expected at index 0. It should still be at index 0 after leave is
  // removed.
  const int first = server.server.Clients().Items(0);
  ::close(leave);
  ASSERT_TRUE(Step([&] { return server.server.Clients().Count() == 1; }));
  EXPECT_EQ(counts, std::vector<int>{2});
  EXPECT_EQ(addresses, std::vector<std::string>{"127.0.0.1"});
  EXPECT_EQ(server.server.Clients().Items(0), first);
  ::close(keep);
}

TEST_P(SocketContractTest, OneShotSequenceTwiceOnOneComponent) {
  Collector server(*loop_);
  TTCPClient client(*loop_);
  ErrorLog errors;
  client.OnError = errors.Handler();
  // Open, SendText and Close run with no stepping between them. The text must still arrive, and
  // the component must be closed and reusable at once.
  for (const char* text : {"first message", "second message"}) {
    client.SetHost("127.0.0.1");
    client.SetPort(server.PortText());
    client.Open();
    client.SendText(text);
    client.Close();
    EXPECT_EQ(client.State(), ssClosed);
  }
  ASSERT_TRUE(Step([&] { return server.done.size() == 2; }));
  EXPECT_EQ(server.done,
            (std::vector<std::string>{"first message", "second message"}));
  EXPECT_TRUE(errors.codes.empty());
}

TEST_P(SocketContractTest, OneShotToARefusingHostReportsTheRefusal) {
  TTCPClient client(*loop_);
  ErrorLog errors;
  client.OnError = errors.Handler();
  client.SetHost("127.0.0.1");
  client.SetPort(std::to_string(UnusedPort()));
  client.Open();
  client.SendText("nobody listens");
  client.Close();
  // The client is already closed, yet the refusal found in the background must still reach
  // OnError.
  StepFor(*loop_, 30);
  EXPECT_EQ(errors.codes, std::vector<int>{10061});
  EXPECT_EQ(client.State(), ssClosed);
}

TEST_P(SocketContractTest, AStalledOneShotTimesOutInTheBackground) {
  // A listener whose queue is full drops further connection requests, so a
  // new connection stays in the making.
  int port = 0;
  // A backlog of 0 plus three non-blocking connects fills the listener's queue, so the client's
  // connect gets no answer.
  int listener = ListenLoopback(&port, 0);
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    fillers.push_back(fd);
  }
  TTCPClient client(*loop_);
  ErrorLog errors;
  client.OnError = errors.Handler();
  // With a 200 ms wait, the pending delivery is expected to give up with 10060 (kWsaETimedOut)
  // while the loop steps.
  client.SetConnectWaitMs(200);
  client.SetHost("127.0.0.1");
  client.SetPort(std::to_string(port));
  client.Open();
  client.SendText("stuck");
  client.Close();
  // Nothing waited: the text went on its way and the component is free.
  EXPECT_EQ(client.State(), ssClosed);
  EXPECT_TRUE(errors.codes.empty());
  // One delivery is still pending in the background after Close, and it must drop to zero once the
  // timeout is reported.
  EXPECT_EQ(client.DeliveriesUnderWay(), 1u);
  ASSERT_TRUE(Step([&] { return !errors.codes.empty(); }));
  EXPECT_EQ(errors.codes, std::vector<int>{10060});
  EXPECT_EQ(errors.texts, std::vector<std::string>{"Connection timed out"});
  ASSERT_TRUE(Step([&] { return client.DeliveriesUnderWay() == 0; }));
  for (int fd : fillers) ::close(fd);
  ::close(listener);
}

TEST_P(SocketContractTest, SendingToAVanishedPeerReportsAndNeverKills) {
  int port = 0;
  int listener = ListenLoopback(&port);
  TTCPClient client(*loop_);
  ErrorLog errors;
  client.OnError = errors.Handler();
  client.SetHost("127.0.0.1");
  client.SetPort(std::to_string(port));
  client.Open();
  ASSERT_TRUE(Step([&] { return client.State() == ssConnected; }));
  CloseWithReset(AcceptBlocking(listener));
  // Without MSG_NOSIGNAL the first failing send would end this process.
  for (int i = 0; i < 5 && errors.codes.empty(); ++i) {
    // The first sends may still succeed before the reset is seen, so up to five 4096-byte sends
    // are tried until an error is logged.
    client.SendText(std::string(4096, 'z'));
  }
  ASSERT_FALSE(errors.codes.empty());
  // EPIPE and ECONNRESET both map to 10054, so either native failure gives this code.
  EXPECT_EQ(errors.codes[0], 10054);
  ::close(listener);
}

TEST_P(SocketContractTest, HandlersMayCloseAndReopenTheirOwnConnection) {
  Collector server(*loop_);
  TTCPClient client(*loop_);
  int connects = 0;
  std::vector<TSocketState> seen;
  client.OnConnect = [&](TCustomWSocket*, int) {
    seen.push_back(client.State());
    // Closed and reopened inside the connect event (likely on the same
    // descriptor number): the new connection must not turn connected early.
    if (++connects == 1) {
      client.Close();
      client.Open();
    }
  };
  // Only the second connection gets "bye". Closing here ends it, so the Collector records two
  // finished connections: the first empty and the second from this close.
  client.OnData = [&](TCustomWSocket*, int) {
    client.ReceiveText();
    client.Close();
  };
  client.SetHost("127.0.0.1");
  client.SetPort(server.PortText());
  client.Open();
  ASSERT_TRUE(Step([&] { return connects == 2; }));
  // Each connect event, including the one for the reopened connection, must see ssConnecting.
  EXPECT_EQ(seen, (std::vector<TSocketState>{ssConnecting, ssConnecting}));
  EXPECT_EQ(client.State(), ssConnected);
  ASSERT_TRUE(Step([&] { return server.server.Clients().Count() == 1; }));
  server.server.SendText(server.server.Clients().Items(0), "bye");
  ASSERT_TRUE(Step([&] { return client.State() == ssClosed; }));
  ASSERT_TRUE(Step([&] { return server.done.size() == 2; }));
}

TEST_P(SocketContractTest, HandlerMayDestroyItsOwnComponent) {
  Collector server(*loop_);
  auto client = std::make_unique<TTCPClient>(*loop_);
  bool data = false;
  client->OnData = [&](TCustomWSocket*, int) {
    data = true;
    // The handler destroys the client that is running it, so the component must not touch itself
    // after OnData returns.
    client.reset();
  };
  client->SetHost("127.0.0.1");
  client->SetPort(server.PortText());
  client->Open();
  ASSERT_TRUE(Step([&] { return server.server.Clients().Count() == 1; }));
  const int s = server.server.Clients().Items(0);
  server.server.SendText(s, "hello");
  // Disconnecting right after sending puts the data and the close in front of the client in the
  // same loop pass.
  server.server.Disconnect(s);  // data and close in one pass
  ASSERT_TRUE(Step([&] { return data; }));
  // Stepping after the destruction checks that no pending event for the destroyed client runs.
  StepFor(*loop_, 30);
  EXPECT_EQ(client, nullptr);
}

}  // namespace
}  // namespace velta::testing
