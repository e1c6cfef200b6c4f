// One entry added to a 10,000-line list through the two roads a member
// has, against the real veltsrv (a process, its journal in the shared
// folder, the HTTP side on): a signed-in page's `POST /api/entries` on a
// kept-alive HTTP connection, and a desktop client's signed change notice
// on its TCP connection (framed, as a current client is).
//
// Both are timed from the first byte of the request sent to the first
// word from the server that the change is in: the whole HTTP answer of
// the web, and the frame "P" for the desktop (on which a client loads the
// list again). The server sends either only after it applied the change,
// recorded it in the journal and replaced velta.lst, so both end once
// velta.lst holds the line. BM_DesktopAddEntryUntilAnswer waits on for the
// notice's own answer "K number", which the server sends as a second small
// segment after "P".
//
// Each iteration times the add alone; the entry is then removed again by
// the same road (DELETE /api/entries/ID, or a notice removing the line,
// until its "K") with the timer paused, so every add meets a list of the
// same size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/publish_fixture.h"
#include "schedule/cp932.h"
#include "schedule/list_change.h"
#include "schedule/server_frames.h"
#include "trust/folder_key.h"
#include "trust/notice_mac.h"

namespace velta {
namespace {

namespace fs = std::filesystem;

constexpr char kPassphrase[] = "bench-passphrase";

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "web_write_bench: %s\n", why.c_str());
  std::abort();
}

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    Fail("no free port");
  }
  ::close(fd);
  return ntohs(a.sin_port);
}

// Starts `argv` in `folder` with standard output and error going to `log`;
// `input` (when not empty) is its whole standard input.
pid_t Start(const std::vector<std::string>& argv, const fs::path& folder,
            const fs::path& log, const std::string& input = "") {
  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0) Fail("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(in[0], 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(in[0]);
  if (!input.empty() &&
      ::write(in[1], input.data(), input.size()) !=
          static_cast<ssize_t>(input.size())) {
    Fail("cannot feed " + argv[0]);
  }
  ::close(in[1]);
  return pid;
}

// Reads from `fd` until `done` holds for what was read; aborts when the
// connection ends first.
template <typename Done>
void ReadUntil(int fd, std::string& buffer, Done done) {
  char chunk[65536];
  while (!done()) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) Fail("connection ended");
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

void SendAll(int fd, const std::string& bytes) {
  if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(bytes.size())) {
    Fail("send failed");
  }
}

// The date three days ahead as YYYY-MM-DD, and as the list's "M,D,".
std::pair<std::string, std::string> EntryDay() {
  const std::time_t at = std::time(nullptr) + 3 * 24 * 60 * 60;
  std::tm local{};
  ::localtime_r(&at, &local);
  char iso[16];
  std::strftime(iso, sizeof iso, "%Y-%m-%d", &local);
  return {iso, std::to_string(local.tm_mon + 1) + "," +
                   std::to_string(local.tm_mday) + ","};
}

// The real server on a fresh folder holding a 10,000-line list, ten
// members and the office passphrase; ended when the program ends.
class Server {
 public:
  static Server& Get() {
    static Server server;
    return server;
  }
  int port() const { return port_; }
  int http_port() const { return http_port_; }
  const fs::path& folder() const { return folder_; }

  ~Server() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

 private:
  Server() {
    char dir[] = "/tmp/velta_web_bench_XXXXXX";
    if (::mkdtemp(dir) == nullptr) Fail("mkdtemp");
    folder_ = dir;
    std::ofstream(folder_ / "velta.lst", std::ios::binary)
        << TenMemberList(10000);
    std::string users, addresses;
    for (const char* name : {"佐藤", "鈴木", "高橋", "田中", "伊藤", "渡辺",
                             "山本", "中村", "小林", "加藤"}) {
      users += std::string(name) + "\r\n";
      addresses += "127.0.0.1\r\n";
    }
    std::ofstream(folder_ / "user.dat", std::ios::binary) << EncodeCp932(users);
    std::ofstream(folder_ / "addr.dat", std::ios::binary) << addresses;
    const fs::path log = folder_ / "bench.log";
    const pid_t tool = Start({VELTACTL_PATH, "web-passphrase", "--state",
                              folder_.string()},
                             folder_, log, std::string(kPassphrase) + "\n");
    int status = 0;
    ::waitpid(tool, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      Fail("veltactl web-passphrase failed");
    }
    port_ = FreePort();
    http_port_ = FreePort();
    pid_ = Start({VELTSRV_PATH, "--headless", "--http-port",
                  std::to_string(http_port_), "--http-bind", "127.0.0.1",
                  std::to_string(port_)},
                 folder_, log);
    const std::string ready =
        "予定表を公開しました: http://127.0.0.1:" + std::to_string(http_port_);
    for (int waited = 0;; waited += 10) {
      std::ifstream in(log);
      std::stringstream text;
      text << in.rdbuf();
      if (text.str().find(ready) != std::string::npos) break;
      if (waited > 20000) Fail("veltsrv did not start: " + text.str());
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  fs::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
  int http_port_ = 0;
};

// A kept-alive HTTP/1.1 connection to the web side, signed in.
class WebClient {
 public:
  explicit WebClient(int port) : port_(port), fd_(ConnectLoopback(port)) {
    const std::string answer = Exchange(
        "POST", "/api/session",
        std::string(R"({"member":"佐藤","passphrase":")") + kPassphrase +
            "\"}");
    const std::size_t cookie = answer.find("velta_session=");
    const std::size_t csrf = answer.find("\"csrf\":\"");
    if (Status(answer) != 200 || cookie == std::string::npos ||
        csrf == std::string::npos) {
      Fail("sign-in refused: " + answer);
    }
    headers_ = "Cookie: " +
               answer.substr(cookie, answer.find(';', cookie) - cookie) +
               "\r\nX-CSRF-Token: " + answer.substr(csrf + 8, 64) + "\r\n";
  }
  ~WebClient() { ::close(fd_); }

  // One request and its whole answer (headers and body).
  std::string Exchange(const std::string& method, const std::string& target,
                       const std::string& body = "") {
    std::string request = method + " " + target +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" +
                          std::to_string(port_) + "\r\n" + headers_;
    if (!body.empty()) {
      request += "Content-Type: application/json\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n";
    }
    request += "\r\n" + body;
    SendAll(fd_, request);
    std::string answer;
    std::size_t end = std::string::npos;
    ReadUntil(fd_, answer,
              [&] { return (end = answer.find("\r\n\r\n")) != std::string::npos; });
    std::size_t length = 0;
    const std::size_t at = answer.find("Content-Length: ");
    if (at != std::string::npos && at < end) {
      length = std::stoul(answer.substr(at + 16));
    }
    ReadUntil(fd_, answer, [&] { return answer.size() >= end + 4 + length; });
    return answer;
  }

  static int Status(const std::string& answer) {
    return answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0;
  }

 private:
  int port_;
  int fd_;
  std::string headers_;
};

// A desktop client's connection: greeted, hello taken, notices signed with
// the folder's key.
class DesktopClient {
 public:
  DesktopClient(int port, const fs::path& folder)
      : fd_(ConnectLoopback(port)) {
    const KeyReading reading = ReadFolderKey(folder);
    if (!reading.key) Fail("no folder key");
    key_ = *reading.key;
    std::string greeting;
    ReadUntil(fd_, greeting,
              [&] { return greeting.find("\r\n") != std::string::npos; });
    if (greeting.size() < 5 + kNonceHexDigits || greeting[1] != 'G') {
      Fail("no greeting");
    }
    nonce_ = greeting.substr(5, kNonceHexDigits);
    SendAll(fd_, std::string(kClientHello));
    WaitForFrame(kHelloTakenFrame, "");
  }
  ~DesktopClient() { ::close(fd_); }

  // Sends `change` as a signed notice and waits until it was applied: for
  // its answer "K number", or with `until_published` for the frame "P"
  // that every client gets once the new list is written.
  void Apply(const ListChange& change, const std::string& road,
             bool until_published = false) {
    const std::string number = std::to_string(++number_);
    SendAll(fd_, SignNotice(key_, nonce_, number_,
                            EncodeSignedPayload(
                                {change, EncodeCp932("佐藤"), road})));
    if (until_published) {
      WaitForFrame(kPublishedFrame, "");
    } else {
      WaitForFrame(kTakenFrame, number);
    }
  }

 private:
  void WaitForFrame(char kind, const std::string& field) {
    for (;;) {
      ServerFrame frame;
      switch (frames_.Next(frame)) {
        case FrameReader::Item::kFrame:
          if (frame.kind == kFailedFrame || frame.kind == kRefusedFrame) {
            Fail("notice not applied");
          }
          if (frame.kind == kind &&
              (field.empty() ||
               (!frame.fields.empty() && frame.fields[0] == field))) {
            return;
          }
          continue;
        case FrameReader::Item::kOther:
          continue;
        case FrameReader::Item::kNone:
          break;
      }
      char chunk[4096];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) Fail("desktop connection ended");
      frames_.Append(std::string_view(chunk, static_cast<std::size_t>(n)));
    }
  }

  int fd_;
  FolderKey key_;
  std::string nonce_;
  std::uint64_t number_ = 0;
  FrameReader frames_;
};

const std::string kText = "出張 名古屋";

void BM_WebAddEntry(benchmark::State& state) {
  Server& server = Server::Get();
  WebClient web(server.http_port());
  const auto [iso, day] = EntryDay();
  const std::string body =
      R"({"date":")" + iso + R"(","text":")" + kText + "\"}";
  for (auto _ : state) {
    const std::string added = web.Exchange("POST", "/api/entries", body);
    state.PauseTiming();
    if (WebClient::Status(added) != 201) Fail("add refused: " + added);
    const std::size_t at = added.find("{\"id\":\"");
    const std::string id =
        added.substr(at + 7, added.find('"', at + 7) - at - 7);
    const std::string removed = web.Exchange("DELETE", "/api/entries/" + id);
    if (WebClient::Status(removed) != 204) Fail("delete refused: " + removed);
    state.ResumeTiming();
  }
  state.counters["list_lines"] = 10000;
}
BENCHMARK(BM_WebAddEntry)->Unit(benchmark::kMillisecond)->UseRealTime();

// `until_published`: timed to the frame "P", else to the answer "K".
void DesktopAdds(benchmark::State& state, bool until_published) {
  Server& server = Server::Get();
  DesktopClient desktop(server.port(), server.folder());
  const std::string line = EncodeCp932(EntryDay().second + "佐藤" + kText);
  for (auto _ : state) {
    desktop.Apply(ListChange::Add(line), "entry", until_published);
    state.PauseTiming();
    desktop.Apply(ListChange::Remove(line), "modify");
    state.ResumeTiming();
  }
  state.counters["list_lines"] = 10000;
}

void BM_DesktopAddEntry(benchmark::State& state) { DesktopAdds(state, true); }
BENCHMARK(BM_DesktopAddEntry)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DesktopAddEntryUntilAnswer(benchmark::State& state) {
  DesktopAdds(state, false);
}
BENCHMARK(BM_DesktopAddEntryUntilAnswer)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace velta

BENCHMARK_MAIN();
