// Who reaches the web side of the real veltsrv --headless, and how: pages
// for signed-in members only with feeds by a member's key (veltactl
// feed-key), HTTPS with a certificate made here (openssl, curl), and
// clients that send their requests slowly, up to a crowd trickling header
// lines from several loopback addresses while a page is asked for.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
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

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::velta::testing::BodyOf;
using ::velta::testing::ChildProcess;
using ::velta::testing::HeaderOf;
using ::velta::testing::HttpExchange;
using ::velta::testing::HttpGet;
using ::velta::testing::StatusOf;
using ::velta::testing::TempFolder;
using ::velta::testing::UnusedPort;
using ::velta::testing::WriteBytes;
using Clock = std::chrono::steady_clock;

constexpr char kPassphrase[] = "office-secret-1";

int Milliseconds(Clock::duration duration) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

// A program found on PATH, empty when there is none.
std::string Program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const fs::path candidate =
        fs::path(folders.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return "";
}

// A TCP connection to 127.0.0.1:`port` from the loopback address `source`;
// -1 when it cannot be made within a second.
int ConnectFrom(const std::string& source, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval second{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &second, sizeof second);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the server has closed the connection (what it sent is dropped).
bool ClosedByServer(int fd) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) continue;
    if (n == 0) return true;
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
  }
}

bool Send(int fd, const std::string& bytes) {
  return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
         static_cast<ssize_t>(bytes.size());
}

// Reads until the server closes or `deadline_ms` passes.
std::string ReadUntilClosed(int fd, int deadline_ms) {
  std::string text;
  const auto end = Clock::now() + std::chrono::milliseconds(deadline_ms);
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

class HttpAccessSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Today's, so that the month page shows it.
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    ::localtime_r(&now, &today);
    WriteBytes(
        shared_ / "velta.lst",
        EncodeCp932(std::to_string(today.tm_mon + 1) + "," +
                    std::to_string(today.tm_mday) + ",山田年始の挨拶\r\n"));
    WriteBytes(shared_ / "user.dat", EncodeCp932("山田\r\n佐藤\r\n"));
    WriteBytes(shared_ / "addr.dat", "127.0.0.1\r\n127.0.0.1\r\n");
  }
  void TearDown() override {
    if (!server_) return;
    server_->Signal(SIGTERM);
    EXPECT_EQ(server_->WaitForExit(), 0) << server_->Err();
  }

  std::vector<std::string> ServerArguments(
      const std::vector<std::string>& extra) {
    std::vector<std::string> arguments{
        VELTSRV_PATH,  "--headless", "--http-port", std::to_string(http_port_),
        "--http-bind", "127.0.0.1"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(port_);
    return arguments;
  }
  void StartServer(const std::vector<std::string>& extra,
                   const std::string& scheme = "http") {
    server_ =
        std::make_unique<ChildProcess>(ServerArguments(extra), shared_.path());
    ASSERT_TRUE(server_->WaitForLine("  port: " + port_ + " 番で待機中です"))
        << server_->Err();
    ASSERT_TRUE(server_->WaitForLine(
        "予定表を公開しました: " + scheme +
        "://127.0.0.1:" + std::to_string(http_port_) + "/"))
        << server_->Err();
  }

  // veltactl with `arguments` and the shared folder; its standard output.
  std::string Veltactl(std::vector<std::string> arguments,
                       const std::string& input = "") {
    arguments.insert(arguments.begin(), VELTACTL_PATH);
    arguments.insert(arguments.end(), {"--state", shared_.path().string()});
    ChildProcess tool(arguments, shared_.path());
    if (!input.empty()) {
      EXPECT_TRUE(tool.WriteLine(input));
    }
    tool.CloseInput();
    EXPECT_EQ(tool.WaitForExit(), 0) << tool.Err();
    std::string out;
    for (const std::string& line : tool.OutLines()) out += line;
    return out;
  }

  std::string Get(const std::string& target, const std::string& headers = "") {
    return HttpGet(http_port_, target, headers);
  }
  // Signs in through the form; the Cookie header line of the session.
  std::string SignIn(const std::string& member) {
    const std::string body =
        "member=" + member + "&passphrase=" + kPassphrase + "&next=%2F";
    const std::string answer = HttpExchange(
        http_port_,
        "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body);
    EXPECT_EQ(StatusOf(answer), 303) << answer;
    const std::string cookie = HeaderOf(answer, "Set-Cookie");
    return "Cookie: " + cookie.substr(0, cookie.find(';')) + "\r\n";
  }

  TempFolder shared_;
  const std::string port_ = std::to_string(UnusedPort());
  const int http_port_ = UnusedPort();
  std::unique_ptr<ChildProcess> server_;
};

constexpr char kYamada[] = "%E5%B1%B1%E7%94%B0";
constexpr char kSato[] = "%E4%BD%90%E8%97%A4";

TEST_F(HttpAccessSystemTest, PrivatePagesAnswerMembersAndCurrentFeedKeysOnly) {
  Veltactl({"web-passphrase"}, kPassphrase);
  ASSERT_NO_FATAL_FAILURE(StartServer({"--http-private"}));

  // Nobody signed in: the pages send to the sign-in page, the rest is 401.
  struct Refused {
    const char* target;
    int status;
    const char* location;
  } const kRefused[] = {
      {"/", 303, "/login?next=%2F"},
      {"/changes", 303, "/login?next=%2Fchanges"},
      {"/week", 303, "/login?next=%2Fweek"},
      {"/events", 401, ""},
      {"/api/entries", 401, ""},
      {"/velta.ics", 401, ""},
      {"/velta.ics?member=%E5%B1%B1%E7%94%B0", 401, ""},
      {"/holidays.ics", 401, ""},
      {"/velta.ics?key=00000000000000000000000000000000", 401, ""},
  };
  for (const Refused& r : kRefused) {
    const std::string answer = Get(r.target);
    EXPECT_EQ(StatusOf(answer), r.status) << r.target;
    EXPECT_EQ(HeaderOf(answer, "Location"), r.location) << r.target;
    EXPECT_THAT(answer, Not(HasSubstr("年始の挨拶"))) << r.target;
  }
  // What signing in needs stays open.
  const std::string sign_in_page = Get("/login?next=%2F");
  EXPECT_EQ(StatusOf(sign_in_page), 200);
  EXPECT_THAT(sign_in_page, HasSubstr("合言葉"));
  EXPECT_EQ(StatusOf(Get("/manifest.webmanifest")), 200);

  // A member's feed address, as veltactl gives it out, opens the feeds.
  const std::string address = Veltactl({"feed-key", "山田"});
  ASSERT_THAT(address, ::testing::StartsWith("/velta.ics?key="));
  const std::string feed = Get(address);
  EXPECT_EQ(StatusOf(feed), 200) << feed;
  EXPECT_THAT(BodyOf(feed), HasSubstr("SUMMARY:山田年始の挨拶"));
  const std::string key = address.substr(address.find('=') + 1);
  EXPECT_EQ(StatusOf(Get("/holidays.ics?key=" + key)), 200);
  EXPECT_EQ(StatusOf(Get("/")), 303) << "a key opens no page";

  // Signed in, a member reads everything and sees the address.
  const std::string yamada = SignIn(kYamada);
  const std::string page = Get("/", yamada);
  ASSERT_EQ(StatusOf(page), 200) << page;
  EXPECT_THAT(page, HasSubstr("年始の挨拶"));
  EXPECT_THAT(page, HasSubstr("http://127.0.0.1" + address));
  EXPECT_EQ(HeaderOf(page, "Cache-Control"), "private, no-cache");
  EXPECT_EQ(StatusOf(Get("/changes", yamada)), 200);
  EXPECT_EQ(StatusOf(Get("/api/entries", yamada)), 200);
  const std::string events = HttpExchange(
      http_port_,
      "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n" + yamada + "\r\n", 500);
  EXPECT_EQ(StatusOf(events), 200);
  EXPECT_THAT(events, HasSubstr("event: published"));
  // A member without an address is told how to get one.
  EXPECT_THAT(Get("/", SignIn(kSato)),
              HasSubstr("veltactl feed-key 佐藤</code> で発行できます"));

  // Revoked: the old address stops at once, the new one works and shows.
  const std::string renewed = Veltactl({"feed-key", "山田", "--revoke"});
  ASSERT_NE(renewed, address);
  EXPECT_EQ(StatusOf(Get(address)), 401);
  EXPECT_EQ(StatusOf(Get(renewed)), 200);
  const std::string page_after = Get("/", yamada);
  EXPECT_THAT(page_after, HasSubstr(renewed));
  EXPECT_THAT(page_after, Not(HasSubstr(address)));
}

class HttpsSystemTest : public HttpAccessSystemTest {
 protected:
  void SetUp() override {
    HttpAccessSystemTest::SetUp();
    openssl_ = Program("openssl");
    curl_ = Program("curl");
    if (openssl_.empty() || curl_.empty()) {
      GTEST_SKIP() << "openssl and curl are needed to make a certificate and "
                      "to speak TLS to the server";
    }
    ASSERT_TRUE(MakeCertificate("cert.pem", "key.pem"));
  }
  // A self-signed certificate for 127.0.0.1 and its key, in tls_.
  bool MakeCertificate(const std::string& certificate, const std::string& key) {
    ChildProcess make(
        {openssl_, "req", "-x509", "-newkey", "ec", "-pkeyopt",
         "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
         "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
         (tls_.path() / key).string(), "-out",
         (tls_.path() / certificate).string()},
        tls_.path());
    make.CloseInput();
    const bool made = make.WaitForExit(20000) == 0;
    EXPECT_TRUE(made) << make.Err();
    return made;
  }
  // curl trusting only the certificate made here; its output (with -i,
  // the head too), or nothing when it failed.
  std::optional<std::string> Curl(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(),
                     {curl_, "-s", "-i", "--max-time", "10", "--cacert",
                      (tls_.path() / "cert.pem").string()});
    ChildProcess curl(arguments, tls_.path());
    curl.CloseInput();
    if (curl.WaitForExit(15000) != 0) return std::nullopt;
    std::string out;
    for (const std::string& line : curl.OutLines()) out += line + "\n";
    return out;
  }
  std::string Url(const std::string& path) {
    return "https://127.0.0.1:" + std::to_string(http_port_) + path;
  }

  TempFolder tls_;
  std::string openssl_, curl_;
};

TEST_F(HttpsSystemTest, PagesComeOverTlsAndTheSessionCookieIsSecure) {
  Veltactl({"web-passphrase"}, kPassphrase);
  ASSERT_NO_FATAL_FAILURE(
      StartServer({"--http-cert", (tls_.path() / "cert.pem").string(),
                   "--http-key", (tls_.path() / "key.pem").string()},
                  "https"));

  const std::optional<std::string> page = Curl({Url("/")});
  ASSERT_TRUE(page) << "no TLS answer";
  EXPECT_THAT(*page, HasSubstr("HTTP/1.1 200"));
  EXPECT_THAT(*page, HasSubstr("年始の挨拶"));

  const std::optional<std::string> sign_in_page = Curl({Url("/login")});
  ASSERT_TRUE(sign_in_page);
  EXPECT_THAT(*sign_in_page, HasSubstr("合言葉"));
  EXPECT_THAT(*sign_in_page, Not(HasSubstr("暗号化されていません")));
  const std::optional<std::string> signed_in =
      Curl({"--data",
            std::string("member=") + kYamada + "&passphrase=" + kPassphrase,
            Url("/login")});
  ASSERT_TRUE(signed_in);
  EXPECT_THAT(*signed_in, HasSubstr("HTTP/1.1 303"));
  EXPECT_THAT(*signed_in, ::testing::ContainsRegex(
                              "Set-Cookie: velta_session=[0-9a-f]+;[^\n]*; "
                              "Secure"));

  // Plain HTTP on the TLS port gets no page.
  EXPECT_THAT(Get("/"), Not(HasSubstr("HTTP/1.1 200")));
  // Nor does a client that does not trust the certificate.
  ChildProcess untrusting({curl_, "-s", "--max-time", "10", Url("/")},
                          tls_.path());
  untrusting.CloseInput();
  EXPECT_NE(untrusting.WaitForExit(15000), 0);
}

TEST_F(HttpsSystemTest, CertificateSettingsThatCannotWorkAreRefusedClearly) {
  ASSERT_TRUE(MakeCertificate("other-cert.pem", "other-key.pem"));
  const std::string certificate = (tls_.path() / "cert.pem").string();
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    int status;
    std::string error;
    bool listened;  // the schedule server had started
  } const kCases[] = {
      {"certificate alone",
       {"--http-cert", certificate},
       2,
       "--http-cert (証明書) と --http-key (秘密鍵) の両方",
       false},
      {"missing key",
       {"--http-cert", certificate, "--http-key",
        (tls_.path() / "none.pem").string()},
       1,
       "HTTPS の秘密鍵のファイル " + (tls_.path() / "none.pem").string() +
           " を読めません（",
       false},
      {"key of another certificate",
       {"--http-cert", certificate, "--http-key",
        (tls_.path() / "other-key.pem").string()},
       1,
       "HTTPS の証明書と秘密鍵を使えません",
       true},
      {"certificate as the key",
       {"--http-cert", certificate, "--http-key", certificate},
       1,
       "HTTPS の証明書と秘密鍵を使えません",
       true},
  };
  for (const Case& c : kCases) {
    ChildProcess server(ServerArguments(c.extra), shared_.path());
    EXPECT_EQ(server.WaitForExit(), c.status) << c.name;
    EXPECT_THAT(server.Err(), HasSubstr(c.error)) << c.name;
    const bool listened =
        std::any_of(server.OutLines().begin(), server.OutLines().end(),
                    [](const std::string& line) {
                      return line.ends_with("番で待機中です");
                    });
    EXPECT_EQ(listened, c.listened) << c.name;
    EXPECT_THAT(server.OutLines(),
                Not(::testing::Contains(HasSubstr("予定表を公開しました"))))
        << c.name;
  }
}

TEST_F(HttpAccessSystemTest, ARequestMustArriveWithinItsTime) {
  ASSERT_NO_FATAL_FAILURE(StartServer({"--http-request-seconds", "2"}));
  // Each kind of client on its own connection, all at once.
  const int trickling_head = ConnectFrom("127.0.0.1", http_port_);
  const int trickling_body = ConnectFrom("127.0.0.1", http_port_);
  const int idle_after_answer = ConnectFrom("127.0.0.1", http_port_);
  const int slow_in_time = ConnectFrom("127.0.0.1", http_port_);
  const int live = ConnectFrom("127.0.0.1", http_port_);
  for (int fd : {trickling_head, trickling_body, idle_after_answer,
                 slow_in_time, live}) {
    ASSERT_GE(fd, 0);
  }
  ASSERT_TRUE(Send(trickling_head, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
  ASSERT_TRUE(Send(trickling_body,
                   "POST /api/session HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                   "Content-Type: application/json\r\nContent-Length: 100\r\n"
                   "\r\n{"));
  ASSERT_TRUE(
      Send(idle_after_answer,
           "GET /manifest.webmanifest HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  ASSERT_TRUE(Send(live, "GET /events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  const std::vector<std::string> in_time = {"GET /week HTTP/1.1\r\n",
                                            "Host: 127.0.0.1\r\n",
                                            "Connection: close\r\n", "\r\n"};
  // The trickling ones keep sending, well within the 30 s the library
  // allows for silence.
  for (int tick = 0; tick < 10; ++tick) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Send(trickling_head, "X-Slow-" + std::to_string(tick) + ": 1\r\n");
    Send(trickling_body, "\"");
    if (tick < static_cast<int>(in_time.size())) {
      Send(slow_in_time, in_time[tick]);
    }
  }
  // 4 s after the start: both trickling ones were closed at about 2 s.
  EXPECT_TRUE(ClosedByServer(trickling_head));
  EXPECT_TRUE(ClosedByServer(trickling_body));
  // Keep-alive: after its answer, the wait for the next request is timed
  // the same.
  EXPECT_EQ(StatusOf(ReadUntilClosed(idle_after_answer, 500)), 200);
  EXPECT_TRUE(ClosedByServer(idle_after_answer));
  // A request that took 1.6 s in four pieces came in time.
  const std::string slow = ReadUntilClosed(slow_in_time, 5000);
  EXPECT_EQ(StatusOf(slow), 200) << slow;
  // A live stream outlasts the time: its request arrived long ago.
  EXPECT_FALSE(ClosedByServer(live));
  for (int fd : {trickling_head, trickling_body, idle_after_answer,
                 slow_in_time, live}) {
    ::velta::testing::CloseWithReset(fd);
  }
}

// The crowd: connections from several addresses that each send a header
// line every second, and open again whenever the server closes one.
class Crowd {
 public:
  Crowd(int port, std::vector<std::string> addresses, int per_address)
      : port_(port), addresses_(std::move(addresses)) {
    for (std::size_t a = 0; a < addresses_.size(); ++a) {
      for (int i = 0; i < per_address; ++i) slots_.push_back({a, -1, 0});
    }
    most_open_.assign(addresses_.size(), 0);
  }
  ~Crowd() {
    Stop();
    // Reset, so that no port of this machine stays taken afterwards.
    for (Slot& slot : slots_) {
      if (slot.fd >= 0) ::velta::testing::CloseWithReset(slot.fd);
    }
  }
  void Start() {
    Round();  // the first generation, before anyone else asks
    thread_ = std::thread([this] {
      while (!stop_) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        if (!stop_) Round();
      }
    });
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // After Stop: the most connections one address had open at a time, and
  // how many of the first generation were still open at the last round.
  const std::vector<int>& MostOpen() const { return most_open_; }
  int FirstGenerationOpen() const { return first_generation_open_; }
  int Rounds() const { return rounds_; }

 private:
  struct Slot {
    std::size_t address;
    int fd;
    int generation;
  };
  void Round() {
    std::vector<int> open(addresses_.size(), 0);
    int first_open = 0;
    for (Slot& slot : slots_) {
      if (slot.fd >= 0 && ClosedByServer(slot.fd)) {
        ::close(slot.fd);
        slot.fd = -1;
      }
      if (slot.fd >= 0) {
        ++open[slot.address];
        if (slot.generation == 0) ++first_open;
        Send(slot.fd, "X-Slow-" + std::to_string(rounds_) + ": 1\r\n");
        continue;
      }
      slot.fd = ConnectFrom(addresses_[slot.address], port_);
      slot.generation = rounds_;
      if (slot.fd >= 0) Send(slot.fd, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    for (std::size_t a = 0; a < open.size(); ++a) {
      most_open_[a] = std::max(most_open_[a], open[a]);
    }
    first_generation_open_ = first_open;
    ++rounds_;
  }

  const int port_;
  const std::vector<std::string> addresses_;
  std::vector<Slot> slots_;
  std::vector<int> most_open_;
  int first_generation_open_ = 0;
  int rounds_ = 0;
  std::atomic<bool> stop_ = false;
  std::thread thread_;
};

TEST_F(HttpAccessSystemTest, ATricklingCrowdLeavesRoomForPages) {
  // 2,100 connections against the server's 2,000: enough to fill it, were
  // every one of them kept.
  constexpr int kPerAddress = 700;
  const std::vector<std::string> addresses = {"127.0.0.2", "127.0.0.3",
                                              "127.0.0.4"};
  ASSERT_TRUE(::velta::testing::RaiseDescriptorLimit(
      kPerAddress * static_cast<int>(addresses.size()) + 300));
  ASSERT_NO_FATAL_FAILURE(StartServer({"--http-request-seconds", "3"}));

  Crowd crowd(http_port_, addresses, kPerAddress);
  crowd.Start();
  std::vector<int> waits;
  int served = 0;
  const auto end = Clock::now() + std::chrono::milliseconds(6500);
  while (Clock::now() < end) {
    const auto asked = Clock::now();
    const std::string page = Get("/");
    waits.push_back(Milliseconds(Clock::now() - asked));
    if (StatusOf(page) == 200 && page.find("年始の挨拶") != std::string::npos) {
      ++served;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  crowd.Stop();

  // Every page came, and within a second.
  EXPECT_EQ(served, static_cast<int>(waits.size()));
  EXPECT_LE(*std::max_element(waits.begin(), waits.end()), 1000)
      << "slowest page while the crowd trickled";
  // No address held more than its share ...
  for (std::size_t a = 0; a < addresses.size(); ++a) {
    EXPECT_GT(crowd.MostOpen()[a], 0) << addresses[a];
    EXPECT_LE(crowd.MostOpen()[a], 64) << addresses[a];
  }
  // ... nor kept it past the time for a request, however steadily it
  // trickled.
  EXPECT_GE(crowd.Rounds(), 6);
  EXPECT_EQ(crowd.FirstGenerationOpen(), 0);
}

}  // namespace
}  // namespace velta
