// One update notice on the server: from the notice of one client (one
// entry added, or the one added before removed, in turns) to the last of 100
// connected clients having received the whole broadcast of a 10,000-line
// list, on loopback with the poll loop. Includes applying the change, the
// order of the list and the atomic replacement of "velta.lst".
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/publish_fixture.h"
#include "net/poll_event_loop.h"
#include "schedule/cp932.h"
#include "schedule/list_change.h"
#include "trust/notice_mac.h"
#include "server/schedule_server.h"

namespace velta {
namespace {

namespace fs = std::filesystem;

// A server listening on loopback on a fresh folder whose velta.lst holds
// `list`; the folder goes with it.
struct BenchServer {
  explicit BenchServer(const std::string& list) {
    char dir[] = "/tmp/velta_bench_XXXXXX";
    if (::mkdtemp(dir) == nullptr) std::abort();
    folder = dir;
    std::ofstream(folder / "velta.lst", std::ios::binary) << list;
    server.SetFolder(folder);
    server.StartListening();
    port = std::stoi(
        server.Listener().LocalPort(server.Listener().SocketHandle()));
  }
  ~BenchServer() { fs::remove_all(folder); }

  fs::path folder;
  PollEventLoop loop;
  ScheduleServer server{loop, "0", ""};
  int port = 0;
};

void BM_NoticeToLastPeer(benchmark::State& state) {
  const int peer_count = static_cast<int>(state.range(0));
  const int lines = static_cast<int>(state.range(1));
  const std::string list = TenMemberList(lines);
  BenchServer bench(list);
  PollEventLoop& loop = bench.loop;
  ScheduleServer& server = bench.server;
  const int port = bench.port;
  std::vector<int> peers;
  for (int i = 0; i < peer_count; ++i) peers.push_back(ConnectLoopback(port));
  while (server.ConnectedCount() < peer_count) loop.RunOnce(10);

  std::vector<std::size_t> received(peers.size());
  std::vector<char> buffer(1 << 16);
  // Every peer is greeted first; the first one signs its notices with the
  // nonce of its greeting, as a client does.
  std::string nonce;
  for (std::size_t i = 0; i < peers.size(); ++i) {
    std::string greeting;
    char byte;
    while (!greeting.ends_with("\r\n")) {
      loop.RunOnce(0);
      while (!greeting.ends_with("\r\n") &&
             ::recv(peers[i], &byte, 1, MSG_DONTWAIT) == 1) {
        greeting += byte;
      }
    }
    if (i == 0) nonce = greeting.substr(5, kNonceHexDigits);
  }
  const FolderKey key = *ReadFolderKey(bench.folder).key;
  const std::string entry = EncodeCp932("6,15,佐藤出張 名古屋");
  const std::string payloads[] = {
      EncodeSignedPayload({ListChange::Add(entry), "佐藤", "entry"}),
      EncodeSignedPayload({ListChange::Remove(entry), "佐藤", "modify"})};
  const std::size_t sizes[] = {list.size() + entry.size() + 2, list.size()};
  std::uint64_t number = 0;
  std::size_t turn = 0;
  for (auto _ : state) {
    ++number;
    const std::string& payload = payloads[turn % 2];
    const std::string notice = SignNotice(key, nonce, number, payload);
    const std::size_t size = sizes[turn++ % 2];
    std::fill(received.begin(), received.end(), 0);
    if (::send(peers[0], notice.data(), notice.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(notice.size())) {
      std::abort();
    }
    std::size_t complete = 0;
    while (complete < peers.size()) {
      loop.RunOnce(0);
      complete = 0;
      for (std::size_t i = 0; i < peers.size(); ++i) {
        ssize_t n;
        while (received[i] < size &&
               (n = ::recv(peers[i], buffer.data(), buffer.size(),
                           MSG_DONTWAIT)) > 0) {
          received[i] += static_cast<std::size_t>(n);
        }
        if (received[i] >= size) ++complete;
      }
    }
  }
  state.counters["list_bytes"] = static_cast<double>(list.size());
  for (int fd : peers) ::close(fd);
}
BENCHMARK(BM_NoticeToLastPeer)
    ->Args({100, 10000})
    ->Args({10, 10000})
    ->Args({100, 200})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// 100 clients logging in at once (after a restart of the server) on a
// 100,000-line list: each accept looks at velta.lst but reads it only when
// it changed.
void BM_HundredClientsLogIn(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  BenchServer bench(TenMemberList(lines));
  PollEventLoop& loop = bench.loop;
  ScheduleServer& server = bench.server;
  const int port = bench.port;
  for (auto _ : state) {
    std::vector<int> peers;
    for (int i = 0; i < 100; ++i) peers.push_back(ConnectLoopback(port));
    while (server.ConnectedCount() < 100) loop.RunOnce(10);
    state.PauseTiming();
    for (int fd : peers) ::close(fd);
    while (server.ConnectedCount() > 0) loop.RunOnce(10);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HundredClientsLogIn)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace velta
