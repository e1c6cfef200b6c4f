// A load run against the real veltsrv --headless: a thousand open live
// event streams and a publish every second, with bad requests mixed in.
// Every stream must see every publish, the server's memory must stay flat.
//
// VELTA_LOAD_SECONDS sets the number of publishes (15 by default; 60 for
// the full minute).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/testing/net_test_support.h"
#include "schedule/cp932.h"
#include "schedule/test_support.h"
#include "tests/child_process.h"
#include "tests/http_test_support.h"

namespace velta {
namespace {

using ::velta::testing::ChildProcess;
using ::velta::testing::ConnectLoopback;
using ::velta::testing::EventStream;
using ::velta::testing::HttpExchange;
using ::velta::testing::StatusOf;
using ::velta::testing::TempFolder;
using ::velta::testing::UnusedPort;
using ::velta::testing::WriteAll;
using ::velta::testing::WriteBytes;
using Clock = std::chrono::steady_clock;

// One open event stream per count; each holds a descriptor in this process, so the limit is raised
// to kStreams plus headroom for the other sockets the run opens.
constexpr int kStreams = 1000;

// Reads the "VmRSS:" line of /proc/<pid>/status; stol skips the spaces after the tag and stops at
// " kB". Returns -1 when the file or line is missing, as for a process that has gone.
long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

// Reads whatever the streams have, for about `ms`.
void PumpAll(std::vector<std::unique_ptr<EventStream>>& streams, int ms) {
  // The poll set and its owners stay index-parallel, so fds[i] maps back to owners[i]; streams
  // that have lost their connection are left out.
  std::vector<pollfd> fds;
  std::vector<EventStream*> owners;
  for (auto& s : streams) {
    if (!s->Connected()) continue;
    fds.push_back({s->Descriptor(), POLLIN, 0});
    owners.push_back(s.get());
  }
  // One poll, so `ms` is an upper bound; a timeout (0) or an error (-1) reads nothing this round.
  if (::poll(fds.data(), fds.size(), ms) <= 0) return;
  for (std::size_t i = 0; i < fds.size(); ++i) {
    // Any revents, hangup and error included, means the descriptor is ready, so Pump(0) does not
    // wait.
    if (fds[i].revents != 0) owners[i]->Pump(0);
  }
}

TEST(HttpLoad, EveryStreamGetsEveryPublishAndMemoryStaysFlat) {
  ASSERT_TRUE(::velta::testing::RaiseDescriptorLimit(kStreams + 200));
  const char* seconds_text = std::getenv("VELTA_LOAD_SECONDS");
  // atoi yields 0 for text that is not a number, so the run then makes no publishes and checks
  // only the opening event.
  const int publishes = seconds_text != nullptr ? std::atoi(seconds_text) : 15;
  TempFolder shared;
  WriteBytes(shared.path() / "velta.lst", EncodeCp932("12,1,山田年休\r\n"));
  WriteBytes(shared.path() / "user.dat", EncodeCp932("山田\r\n佐藤\r\n"));
  const std::string port = std::to_string(UnusedPort());
  const int http_port = UnusedPort();
  ChildProcess server(
      {VELTSRV_PATH, "--headless", "--http-port", std::to_string(http_port),
       // Every stream comes from this one address.
       "--http-per-address", "2000",
       "--http-bind", "127.0.0.1", port},
      shared.path(),
      // Freed memory is reused at once, so growth shows.
      {{"ASAN_OPTIONS", "quarantine_size_mb=1:detect_leaks=1"}});
  // Both listeners must be up before any stream or notice connects.
  ASSERT_TRUE(server.WaitForLine("  port: " + port + " 番で待機中です"))
      << server.Err();
  ASSERT_TRUE(server.WaitForLine("予定表を公開しました: http://127.0.0.1:" +
                                 std::to_string(http_port) + "/"));

  std::vector<std::unique_ptr<EventStream>> streams;
  for (int i = 0; i < kStreams; ++i) {
    streams.push_back(std::make_unique<EventStream>(http_port));
    ASSERT_TRUE(streams.back()->Connected()) << i;
  }
  // A stream counts as reached once its last id is at least `id`; a stream with no ids yet has
  // not.
  auto all_reached = [&](long id) {
    for (auto& s : streams) {
      if (s->Ids().empty() || s->Ids().back() < id) return false;
    }
    return true;
  };
  auto wait_all = [&](long id, int deadline_ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(deadline_ms);
    while (!all_reached(id) && Clock::now() < end) PumpAll(streams, 100);
    return all_reached(id);
  };
  // Id 0 is the event each stream gets on opening.
  ASSERT_TRUE(wait_all(0, 30000)) << "not every stream opened";
  // Taken after all streams are open, so their own cost is not counted as growth.
  const long rss_start = ResidentKb(server.Pid());

  std::string list = "12,1,山田年休\r\n";
  long rss_middle = 0;
  for (int n = 1; n <= publishes; ++n) {
    // The deadline is fixed before the work, so each round lasts about a second including its
    // requests.
    const auto next = Clock::now() + std::chrono::seconds(1);
    // The list grows by one line per round; n % 28 + 1 keeps the day in 1..28 (n=28 gives day 1).
    list += "12," + std::to_string(n % 28 + 1) + ",佐藤出張" +
            std::to_string(n) + "\r\n";
    WriteBytes(shared.path() / "velta.tmp", EncodeCp932(list));
    // A connection that writes "a" to the schedule port is the notice that makes the server read
    // velta.tmp.
    const int fd = ConnectLoopback(std::stoi(port));
    ASSERT_GE(fd, 0);
    WriteAll(fd, "a");
    ::close(fd);
    // Bad requests alongside: oversized, wrong method, a silent connection.
    EXPECT_EQ(StatusOf(HttpExchange(http_port,
                                    "GET /" + std::string(20000, 'x') +
                                        " HTTP/1.1\r\nHost: x\r\n\r\n",
                                    5000)),
              414);
    EXPECT_EQ(StatusOf(HttpExchange(
                  http_port,
                  "DELETE /velta.ics HTTP/1.1\r\nHost: x\r\nConnection: "
                  "close\r\n\r\n")),
              405);
    // Held open, unanswered, through the pumping, then closed.
    const int silent = ConnectLoopback(http_port);
    while (Clock::now() < next) PumpAll(streams, 50);
    ::close(silent);
    // Integer half: with 15 publishes the sample is taken at n=7.
    if (n == publishes / 2) rss_middle = ResidentKb(server.Pid());
  }
  ASSERT_TRUE(wait_all(publishes, 30000)) << "a stream missed the last event";
  const long rss_end = ResidentKb(server.Pid());

  int incomplete = 0;
  for (auto& s : streams) {
    const std::vector<long>& ids = s->Ids();
    // Exact sequence: 15 publishes need 16 ids, 0 through 15 in order; a gap, a repeat or an extra
    // id fails.
    bool every = static_cast<long>(ids.size()) == publishes + 1;
    for (std::size_t i = 0; every && i < ids.size(); ++i) {
      every = ids[i] == static_cast<long>(i);
    }
    if (!every) ++incomplete;
  }
  EXPECT_EQ(incomplete, 0) << "streams that missed an event";
  std::cout << "resident memory of veltsrv (KB): after " << kStreams
            << " streams " << rss_start << ", halfway " << rss_middle
            << ", end " << rss_end << std::endl;
  ::testing::Test::RecordProperty("rss_start_kb", std::to_string(rss_start));
  ::testing::Test::RecordProperty("rss_end_kb", std::to_string(rss_end));
  // Flat: the second half of the run adds no more than a few megabytes.
  EXPECT_LT(rss_end - rss_middle, 8 * 1024);

  streams.clear();
  server.Signal(SIGTERM);
  // With detect_leaks set, a leak found at exit makes the exit status nonzero.
  EXPECT_EQ(server.WaitForExit(30000), 0) << server.Err();
}

}  // namespace
}  // namespace velta
