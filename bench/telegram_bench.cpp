// Telegrams on loopback: the one-shot send of a composed telegram and its
// assembly by the listener, and the assembly of a burst of raw telegrams.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "client/telegram/telegram_listener.h"
#include "client/telegram/telegram_sender.h"
#include "net/poll_event_loop.h"

namespace velta {
namespace {

int ConnectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) !=
      0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Send, then step the loop until the listener has delivered it.
void BM_SendAndReceiveOne(benchmark::State& state) {
  PollEventLoop loop;
  TelegramListener listener(loop, "0");
  if (!listener.Open()) {
    state.SkipWithError("cannot listen");
    return;
  }
  std::int64_t received = 0;
  listener.OnTelegram = [&](const std::string&, const std::string&) {
    ++received;
  };
  TelegramSender sender(loop, listener.LocalPort());
  for (auto _ : state) {
    const std::int64_t before = received;
    sender.Send("127.0.0.1", "山田", "会議室へお越しください");
    while (received == before) loop.RunOnce(100);
  }
  state.SetItemsProcessed(received);
}
BENCHMARK(BM_SendAndReceiveOne);

// A burst of `range(0)` senders of `range(1)` bytes each, all connected and
// closed before the listener runs.
void BM_AssembleBurst(benchmark::State& state) {
  PollEventLoop loop;
  TelegramListener listener(loop, "0");
  if (!listener.Open()) {
    state.SkipWithError("cannot listen");
    return;
  }
  std::int64_t received = 0;
  listener.OnTelegram = [&](const std::string&, const std::string&) {
    ++received;
  };
  const int port = std::stoi(listener.LocalPort());
  const std::string text(static_cast<std::size_t>(state.range(1)), 'x');
  for (auto _ : state) {
    state.PauseTiming();
    const std::int64_t target = received + state.range(0);
    for (std::int64_t i = 0; i < state.range(0); ++i) {
      const int fd = ConnectTo(port);
      if (fd < 0) {
        state.SkipWithError("cannot connect");
        return;
      }
      ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
      ::close(fd);
    }
    state.ResumeTiming();
    while (received < target) loop.RunOnce(100);
  }
  state.SetItemsProcessed(received);
}
BENCHMARK(BM_AssembleBurst)->Args({200, 64})->Args({200, 4096});

}  // namespace
}  // namespace velta

BENCHMARK_MAIN();
