// The floor for publishing a list: a bare poll loop that, on the "a" of one
// client, sends the same bytes to every connected client, measured exactly
// as server_bench's BM_NoticeToLastPeer (from the "a" to the last of the
// clients having the whole list, on loopback, the clients read in the same
// thread). No file is read or written and nothing is sorted.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/publish_fixture.h"

namespace velta {
namespace {

int Listen(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), size) != 0 ||
      ::listen(fd, 128) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    std::abort();
  }
  port = ntohs(a.sin_port);
  return fd;
}

// The server side: accepted connections with what each still has to send.
class FanOut {
 public:
  explicit FanOut(std::string bytes) : bytes_(std::move(bytes)) {}

  void Add(int fd) { clients_.push_back({fd, bytes_.size()}); }

  // One turn of the loop, as PollEventLoop::RunOnce(0) does it.
  void RunOnce() {
    polls_.resize(clients_.size());
    for (size_t i = 0; i < clients_.size(); ++i) {
      const bool sending = clients_[i].sent < bytes_.size();
      polls_[i] = {clients_[i].fd, short(sending ? POLLOUT : POLLIN), 0};
    }
    if (::poll(polls_.data(), polls_.size(), 0) <= 0) return;
    for (size_t i = 0; i < clients_.size(); ++i) {
      Client& client = clients_[i];
      if (polls_[i].revents & POLLIN) {
        char notice[64];
        if (::recv(client.fd, notice, sizeof notice, MSG_DONTWAIT) > 0) {
          for (Client& each : clients_) each.sent = 0;
        }
      }
      if ((polls_[i].revents & POLLOUT) && client.sent < bytes_.size()) {
        const ssize_t n =
            ::send(client.fd, bytes_.data() + client.sent,
                   bytes_.size() - client.sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) client.sent += size_t(n);
      }
    }
  }

 private:
  struct Client {
    int fd;
    size_t sent;
  };
  std::string bytes_;
  std::vector<Client> clients_;
  std::vector<pollfd> polls_;
};

void BM_BareFanOut(benchmark::State& state) {
  const int peer_count = static_cast<int>(state.range(0));
  const std::string list = TenMemberList(static_cast<int>(state.range(1)));
  int port = 0;
  const int listener = Listen(port);
  FanOut fan_out(list);
  std::vector<int> peers;
  for (int i = 0; i < peer_count; ++i) {
    peers.push_back(ConnectLoopback(port));
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0) std::abort();
    fan_out.Add(accepted);
  }
  std::vector<size_t> received(peers.size());
  std::vector<char> buffer(1 << 16);
  for (auto _ : state) {
    std::fill(received.begin(), received.end(), 0);
    if (::send(peers[0], "a", 1, MSG_NOSIGNAL) != 1) std::abort();
    size_t complete = 0;
    while (complete < peers.size()) {
      fan_out.RunOnce();
      complete = 0;
      for (size_t i = 0; i < peers.size(); ++i) {
        ssize_t n;
        while (received[i] < list.size() &&
               (n = ::recv(peers[i], buffer.data(), buffer.size(),
                           MSG_DONTWAIT)) > 0) {
          received[i] += static_cast<size_t>(n);
        }
        if (received[i] >= list.size()) ++complete;
      }
    }
  }
  state.counters["list_bytes"] = static_cast<double>(list.size());
  for (int fd : peers) ::close(fd);
  ::close(listener);
}
BENCHMARK(BM_BareFanOut)
    ->Args({100, 10000})
    ->Args({10, 10000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace velta

BENCHMARK_MAIN();
