// Throughput of the socket layer on loopback with the poll loop: a long
// stream read 1024 bytes per notification, one-shot messages, and a server
// sending a list text to many clients.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "net/poll_event_loop.h"
#include "net/tcp_client.h"
#include "net/tcp_server.h"

namespace velta {
namespace {

// Runs the loop in turns of up to 20 ms until `done` returns true, checking it before each turn,
// so a condition that already holds returns at once. It gives up and returns false once 30 seconds
// have passed.
bool StepUntil(EventLoop& loop, const std::function<bool()>& done) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    loop.RunOnce(20);
  }
  return true;
}

// With SetPort("0") the system picks a free port, so the benchmarks read the port the listening
// socket actually got and pass it to clients.
std::string ServerPort(TTCPServer& server) {
  return server.LocalPort(server.SocketHandle());
}

void BM_StreamReceive(benchmark::State& state) {
  PollEventLoop loop;
  TTCPServer server(loop);
  server.SetPort("0");
  server.Open();
  TTCPClient client(loop);
  std::size_t received = 0;
  client.OnData = [&](TCustomWSocket*, int) {
    received += client.ReceiveText().size();
  };
  client.SetHost("127.0.0.1");
  client.SetPort(ServerPort(server));
  client.Open();
  // Waits until both ends see the connection, so that Items(0) below is the server side of this
  // one client.
  StepUntil(loop, [&] {
    return client.State() == ssConnected && server.Clients().Count() == 1;
  });
  // The server side's socket is written with raw send, bypassing the server's send path, so only
  // the client's reading is measured.
  const int far = server.Clients().Items(0);
  const std::string chunk(256 * 1024, 's');
  std::size_t sent = 0;
  for (auto _ : state) {
    // Keep the far end's buffer full until this round's 8 MB have arrived.
    const std::size_t target = sent + (8u << 20);
    // For example, with 24 MiB sent so far, target is 32 MiB. Each send writes at most one 256 KiB
    // chunk or what is left. MSG_DONTWAIT returns at once when the buffer is full, so the loop
    // still gets its turn to let the client read.
    while (received < target) {
      if (sent < target) {
        ssize_t n =
            ::send(far, chunk.data(), std::min(chunk.size(), target - sent),
                   MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) sent += static_cast<std::size_t>(n);
      }
      loop.RunOnce(10);
    }
  }
  // The total received over all iterations, so the reported rate covers every round.
  state.SetBytesProcessed(static_cast<std::int64_t>(received));
}
BENCHMARK(BM_StreamReceive)->Unit(benchmark::kMillisecond);

void BM_OneShotMessage(benchmark::State& state) {
  PollEventLoop loop;
  TTCPServer server(loop);
  int finished = 0;
  // The server reads each message off its socket, and OnClose counts the connections it has seen
  // end, one per message.
  server.OnData = [&](TCustomWSocket*, int s) { server.ReceiveText(s); };
  server.OnClose = [&](TCustomWSocket*, int) { ++finished; };
  server.SetPort("0");
  server.Open();
  const std::string port = ServerPort(server);
  TTCPClient client(loop);
  const std::string text(200, 't');
  for (auto _ : state) {
    // This iteration ends only when the server has seen this message's connection close, not when
    // the client is done sending.
    const int target = finished + 1;
    client.SetHost("127.0.0.1");
    client.SetPort(port);
    client.Open();
    client.SendText(text);
    client.Close();
    StepUntil(loop, [&] { return finished == target; });
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OneShotMessage);

void BM_SendListToClients(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  PollEventLoop loop;
  TTCPServer server(loop);
  server.SetPort("0");
  server.Open();
  std::vector<std::unique_ptr<TTCPClient>> clients;
  std::size_t received = 0;
  for (int i = 0; i < count; ++i) {
    auto client = std::make_unique<TTCPClient>(loop);
    TTCPClient* c = client.get();
    c->OnData = [&received, c](TCustomWSocket*, int) {
      received += c->ReceiveText().size();
    };
    c->SetHost("127.0.0.1");
    c->SetPort(ServerPort(server));
    c->Open();
    clients.push_back(std::move(client));
  }
  // Sending starts only after every client has been accepted, so that each one receives every
  // list.
  StepUntil(loop, [&] { return server.Clients().Count() == count; });
  // About 200 schedule lines, as a busy office's list would hold.
  std::string list;
  while (list.size() < 6000) list += "4,12,山田出張\r\n";
  for (auto _ : state) {
    // Each iteration waits until every client has received the list once more, which is
    // list.size() × count bytes beyond the running total.
    const std::size_t target = received + list.size() * count;
    for (int i = 0; i < server.Clients().Count(); ++i) {
      server.SendText(server.Clients().Items(i), list);
    }
    StepUntil(loop, [&] { return received >= target; });
  }
  // One item is one list delivered to one client.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SendListToClients)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velta
