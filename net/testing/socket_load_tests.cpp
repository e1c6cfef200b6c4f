// Volume tests of the socket components: many one-shot messages, many
// connections, a long stream. Run on every loop implementation.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "net/tcp_client.h"
#include "net/tcp_server.h"
#include "net/testing/net_test_support.h"

namespace velta::testing {
namespace {

// The serial number makes each message unique. The filler runs 100 to 149 bytes with a letter
// chosen by i, so lengths and contents vary.
std::string MessageText(int i) {
  // CP932 bytes ("伝言" = 0x93 0x60 0x8C 0xBE) around a serial number.
  return "\x93\x60\x8C\xBE " + std::to_string(i) + " " +
         std::string(100 + i % 50, static_cast<char>('a' + i % 26));
}

TEST_P(SocketLoadTest, ThousandOneShotMessagesAllArriveWhole) {
  TTCPServer server(*loop_);
  std::map<int, std::string> open;
  std::vector<std::string> done;
  int server_errors = 0;
  server.OnError = [&](TCustomWSocket*, int, const std::string&) {
    ++server_errors;
  };
  server.OnAccept = [&](TCustomWSocket*, int s) { open[s]; };
  server.OnData = [&](TCustomWSocket*, int s) {
    open[s] += server.ReceiveText(s);
  };
  server.OnClose = [&](TCustomWSocket*, int s) {
    for (std::string p = server.ReceiveText(s); !p.empty();
         p = server.ReceiveText(s)) {
      open[s] += p;
    }
    done.push_back(open[s]);
    open.erase(s);
  };
  server.SetPort("0");
  server.Open();
  const std::string port = server.LocalPort(server.SocketHandle());

  TTCPClient client(*loop_);
  int client_errors = 0;
  client.OnError = [&](TCustomWSocket*, int, const std::string&) {
    ++client_errors;
  };
  // Ten one-shots per handler, as a notice to every listed client does.
  constexpr int kMessages = 1000;
  constexpr int kBurst = 10;
  int sent = 0;
  // Each task sends up to ten one-shots and then posts itself again, so the loop runs between
  // bursts. burst refers to itself by reference and stays alive for the whole test.
  std::function<void()> burst = [&] {
    for (int i = 0; i < kBurst && sent < kMessages; ++i, ++sent) {
      client.SetHost("127.0.0.1");
      client.SetPort(port);
      client.Open();
      client.SendText(MessageText(sent));
      client.Close();
    }
    if (sent < kMessages) loop_->Post(burst);
  };
  loop_->Post(burst);
  ASSERT_TRUE(Step([&] { return done.size() == kMessages; }, 60000))
      << done.size() << " of " << kMessages;
  std::set<std::string> expected;
  for (int i = 0; i < kMessages; ++i) expected.insert(MessageText(i));
  // The comparison is done on sets because connections may finish in any order.
  EXPECT_EQ(std::set<std::string>(done.begin(), done.end()), expected);
  EXPECT_EQ(client_errors, 0);
  EXPECT_EQ(server_errors, 0);
  EXPECT_EQ(client.State(), ssClosed);
}

TEST_P(SocketLoadTest, TwoThousandConnectionsLeaveNoDescriptorBehind) {
  // This is counted before the scope opens, so the server, every client and the listener must all
  // be gone by the final check.
  const int before = OpenDescriptorCount();
  {
    TTCPServer server(*loop_);
    int accepted = 0;
    server.OnAccept = [&](TCustomWSocket*, int) { ++accepted; };
    server.OnData = [&](TCustomWSocket*, int s) { server.ReceiveText(s); };
    server.SetPort("0");
    server.Open();
    const std::string port = server.LocalPort(server.SocketHandle());
    const std::string refused = std::to_string(UnusedPort());

    constexpr int kBatch = 50;
    int finished = 0;
    for (int batch = 0; batch < 2000 / kBatch; ++batch) {
      std::vector<std::unique_ptr<TTCPClient>> clients;
      int closed_by_server = 0;
      for (int i = 0; i < kBatch; ++i) {
        auto client = std::make_unique<TTCPClient>(*loop_);
        client->SetHost("127.0.0.1");
        // Every tenth is refused; the rest alternate who closes first.
        client->SetPort(i % 10 == 9 ? refused : port);
        client->OnClose = [&](TCustomWSocket*, int) { ++closed_by_server; };
        client->OnError = [](TCustomWSocket*, int, const std::string&) {};
        client->Open();
        clients.push_back(std::move(client));
      }
      // 50 - 50/10 = 45 new accepts are expected per batch, added to the running total.
      const int target = accepted + kBatch - kBatch / 10;
      ASSERT_TRUE(Step([&] { return accepted == target; }));
      // The server drops its first half of the clients, the other half of
      // the clients hang up themselves.
      std::vector<int> listed;
      for (int i = 0; i < server.Clients().Count(); ++i) {
        listed.push_back(server.Clients().Items(i));
      }
      // With 45 listed, the first 22 are disconnected by the server. closed_by_server is expected
      // to reach exactly that count through the clients' close events.
      for (std::size_t i = 0; i < listed.size() / 2; ++i) {
        server.Disconnect(listed[i]);
      }
      const int dropped = static_cast<int>(listed.size() / 2);
      ASSERT_TRUE(Step([&] { return closed_by_server == dropped; }));
      // Close is called on every client, including those already closed by the server and the
      // refused ones. Afterwards the server must list none.
      for (auto& client : clients) client->Close();  // the rest, and refused
      ASSERT_TRUE(Step([&] { return server.Clients().Count() == 0; }));
      finished += kBatch;
    }
    EXPECT_EQ(finished, 2000);
  }
  EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST_P(SocketLoadTest, FiftyMegabyteStreamIsReadInPiecesOfAtMost1024) {
  // 50 MiB is 52,428,800 bytes, which is exactly 800 chunks of 64 KiB.
  constexpr std::size_t kTotal = 50u << 20;
  int port = 0;
  int listener = ListenLoopback(&port);
  TTCPClient client(*loop_);
  std::size_t received = 0;
  std::size_t largest = 0;
  std::uint64_t checksum = 0;
  client.OnData = [&](TCustomWSocket*, int) {
    std::string piece = client.ReceiveText();
    largest = std::max(largest, piece.size());
    for (unsigned char c : piece) checksum += c;
    received += piece.size();
  };
  client.SetHost("127.0.0.1");
  client.SetPort(std::to_string(port));
  client.Open();
  int far = AcceptBlocking(listener);
  ::fcntl(far, F_SETFL, ::fcntl(far, F_GETFL) | O_NONBLOCK);
  // The far end streams as fast as the loop lets it.
  std::string chunk(64 * 1024, '\0');
  for (std::size_t i = 0; i < chunk.size(); ++i)
    chunk[i] = static_cast<char>(i);
  std::uint64_t chunk_sum = 0;
  for (unsigned char c : chunk) chunk_sum += c;
  std::size_t written = 0;
  // The write handler sends until the socket would block, then waits for the next writable event.
  // written % chunk.size() resumes a partial send mid-chunk, and the watch is removed once all
  // bytes are sent.
  loop_->Watch(far, kWatchWrite, [&] {
    while (written < kTotal) {
      ssize_t n = ::send(far, chunk.data() + written % chunk.size(),
                         chunk.size() - written % chunk.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      written += static_cast<std::size_t>(n);
    }
    loop_->Unwatch(far);
  });
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  ASSERT_TRUE(Step([&] { return received == kTotal; }, 120000))
      << received << " of " << kTotal;
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_LE(largest, 1024u);
  // The byte sum checks content without keeping the stream: 8,355,840 × 800 over all pieces.
  EXPECT_EQ(checksum, chunk_sum * (kTotal / chunk.size()));
#if !defined(__SANITIZE_ADDRESS__)
  // Nothing of the stream is kept: the peak grows by far less than 50 MB.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024);  // KiB
#endif
  ::close(far);
  ::close(listener);
}

TEST_P(SocketLoadTest, ServerServesFiveHundredSimultaneousConnections) {
  constexpr int kClients = 500;
  // 500 client ends plus 500 accepted ends need about 1000 descriptors; 100 more leave room for
  // the listener and the rest of the process.
  if (!RaiseDescriptorLimit(2 * kClients + 100)) {
    GTEST_SKIP() << "descriptor limit too low";
  }
  TTCPServer server(*loop_);
  int server_errors = 0;
  server.OnError = [&](TCustomWSocket*, int, const std::string&) {
    ++server_errors;
  };
  server.OnData = [&](TCustomWSocket*, int s) {
    server.SendText(s, "echo:" + server.ReceiveText(s));
  };
  server.SetPort("0");
  server.Open();
  const std::string port = server.LocalPort(server.SocketHandle());

  std::vector<std::unique_ptr<TTCPClient>> clients;
  std::vector<std::string> replies(kClients);
  int connected = 0;
  int client_errors = 0;
  for (int i = 0; i < kClients; ++i) {
    auto client = std::make_unique<TTCPClient>(*loop_);
    TTCPClient* c = client.get();
    c->SetHost("127.0.0.1");
    c->SetPort(port);
    // Each handler captures the raw pointer and index by value. The vector owns the clients for
    // the whole test.
    c->OnConnect = [&connected, c, i](TCustomWSocket*, int) {
      ++connected;
      c->SendText(std::to_string(i));
    };
    c->OnData = [&replies, c, i](TCustomWSocket*, int) {
      replies[i] += c->ReceiveText();
    };
    c->OnError = [&](TCustomWSocket*, int, const std::string&) {
      ++client_errors;
    };
    c->Open();
    clients.push_back(std::move(client));
  }
  ASSERT_TRUE(Step([&] { return server.Clients().Count() == kClients; }, 60000))
      << server.Clients().Count();
  ASSERT_TRUE(Step(
      [&] {
        for (int i = 0; i < kClients; ++i) {
          // Replies are accumulated with +=, so an echo split across reads still compares whole.
          if (replies[i] != "echo:" + std::to_string(i)) return false;
        }
        return true;
      },
      60000));
  EXPECT_EQ(connected, kClients);
  EXPECT_EQ(client_errors, 0);
  EXPECT_EQ(server_errors, 0);
  server.Close();
  int closed = 0;
  for (auto& c : clients) {
    // The handlers are installed after Close but before stepping, so every client must see its
    // connection end through OnClose.
    c->OnClose = [&](TCustomWSocket*, int) { ++closed; };
  }
  EXPECT_TRUE(Step([&] { return closed == kClients; }, 60000));
}

}  // namespace
}  // namespace velta::testing
