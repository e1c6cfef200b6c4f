// The longest stall of the event loop while a telegram goes to a machine
// that does not answer: a local listener whose queue is full drops the
// connection request, as a switched-off PC or a firewall does; and to a
// name while the name service keeps silent. A 1 ms timer measures the
// largest gap between its ticks; the goal is under 50 ms.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "net/poll_event_loop.h"
#include "net/resolver.h"
#include "net/tcp_client.h"

namespace velta {
namespace {

using Clock = std::chrono::steady_clock;

// A loopback listener that takes no more connections: further requests are
// dropped, so a connect neither succeeds nor is refused.
class SilentListener {
 public:
  SilentListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    ::listen(listener_, 0);
    socklen_t len = sizeof(a);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    for (int i = 0; i < 3; ++i) {
      const int fd =
          ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a));
      fillers_.push_back(fd);
    }
  }
  ~SilentListener() {
    for (int fd : fillers_) ::close(fd);
    ::close(listener_);
  }
  std::string Port() const { return std::to_string(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

// A name service that answers after a second.
class SlowResolver : public Resolver {
 public:
  bool ProtocolName(int number, std::string* name) override {
    *name = "tcp";
    return number == 6;
  }
  bool ServicePort(const std::string&, const std::string&,
                   std::uint16_t*) override {
    return false;
  }
  int HostAddress(const std::string&, std::uint32_t* address) override {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    *address = htonl(INADDR_LOOPBACK);
    return 0;
  }
  int LocalName(std::string* name) override {
    *name = "pc12";
    return 0;
  }
};

// Sends one telegram to `address`:`port` as the telegram window does (one
// connection: open, send, close) and runs the loop until its failure is
// reported; returns the longest gap between ticks of a 1 ms timer (ms).
double LongestStall(PollEventLoop& loop, TTCPClient& client,
                    const std::string& address, const std::string& port) {
  bool failed = false;
  client.OnError = [&](TCustomWSocket*, int, const std::string&) {
    failed = true;
  };
  Clock::time_point last = Clock::now();
  Clock::duration longest{};
  const TimerId ticker = loop.StartTimer(1, true, [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, now - last);
    last = now;
  });
  last = Clock::now();
  client.SetHost(address);
  client.SetPort(port);
  client.Open();
  client.SendText("9:05:07 山田から 会議室へ とのことです");
  client.Close();
  const Clock::time_point give_up = Clock::now() + std::chrono::seconds(10);
  while (!failed && Clock::now() < give_up) loop.RunOnce(5);
  loop.StopTimer(ticker);
  longest = std::max(longest, Clock::now() - last);
  return std::chrono::duration<double, std::milli>(longest).count();
}

void BM_StallWhileConnectingToASilentMachine(benchmark::State& state) {
  SilentListener silent;
  PollEventLoop loop;
  TTCPClient client(loop);
  double worst = 0;
  for (auto _ : state) {
    worst =
        std::max(worst, LongestStall(loop, client, "127.0.0.1", silent.Port()));
  }
  state.counters["max_stall_ms"] = worst;
}
BENCHMARK(BM_StallWhileConnectingToASilentMachine)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_StallWhileTheNameServiceIsSlow(benchmark::State& state) {
  SilentListener silent;
  PollEventLoop loop;
  SlowResolver resolver;
  TTCPClient client(loop);
  client.SetResolver(&resolver);
  double worst = 0;
  for (auto _ : state) {
    worst = std::max(worst, LongestStall(loop, client, "pc03", silent.Port()));
  }
  state.counters["max_stall_ms"] = worst;
  // Let the last look-up end before the resolver goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
}
BENCHMARK(BM_StallWhileTheNameServiceIsSlow)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace velta

BENCHMARK_MAIN();
