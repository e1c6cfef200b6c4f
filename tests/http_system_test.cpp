// The web side of the real veltsrv --headless: the pages and feeds over
// loopback, a live event stream that follows a publish made by a real
// client program, and bad requests that change nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/testing/net_test_support.h"
#include "schedule/cp932.h"
#include "schedule/list_change.h"
#include "schedule/test_support.h"
#include "tests/child_process.h"
#include "tests/headless_browser.h"
#include "tests/http_test_support.h"
#include "trust/notice_mac.h"

namespace velta {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::velta::testing::BodyOf;
using ::velta::testing::ChildProcess;
using ::velta::testing::ConnectLoopback;
using ::velta::testing::EventStream;
using ::velta::testing::HeaderOf;
using ::velta::testing::HttpExchange;
using ::velta::testing::HttpGet;
using ::velta::testing::ReadBytes;
using ::velta::testing::StatusOf;
using ::velta::testing::TempFolder;
using ::velta::testing::UnusedPort;
using ::velta::testing::WriteAll;
using ::velta::testing::WriteBytes;

struct Today {
  int year, month, day;
};

Today LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The real server with its HTTP side on a shared folder of two members.
class HttpSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const Today t = today_;
    WriteBytes(
        shared_ / "velta.lst",
        EncodeCp932(std::to_string(t.month) + "," + std::to_string(t.day) +
                    ",山田午前半休\r\n11,3,佐藤文化祭\r\n"));
    WriteBytes(shared_ / "user.dat", EncodeCp932("山田\r\n佐藤\r\n"));
    WriteBytes(shared_ / "addr.dat", "127.0.0.1\r\n127.0.0.1\r\n");
    StartServer();
  }
  // Starts veltsrv on the test's ports and waits until both sides listen.
  void StartServer() {
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{VELTSRV_PATH, "--headless", "--http-port",
                                 std::to_string(http_port_), "--http-bind",
                                 "127.0.0.1", port_},
        shared_.path());
    ASSERT_TRUE(server_->WaitForLine("  port: " + port_ + " 番で待機中です"))
        << server_->Err();
    ASSERT_TRUE(server_->WaitForLine("予定表を公開しました: http://127.0.0.1:" +
                                     std::to_string(http_port_) + "/"))
        << server_->Err();
  }
  void TearDown() override {
    server_->Signal(SIGTERM);
    EXPECT_EQ(server_->WaitForExit(), 0) << server_->Err();
  }

  std::string Get(const std::string& target, const std::string& headers = "") {
    return HttpGet(http_port_, target, headers);
  }

  // Publishes `lines` the way a client does: "velta.tmp" and the notice.
  // A current client's notice that carries its change: adds `line`.
  void PublishChange(const std::string& line) {
    const int fd = ConnectLoopback(std::stoi(port_));
    ASSERT_GE(fd, 0);
    // As a client does: the greeting's nonce, and the folder's key.
    std::string greeting;
    char byte;
    while (!greeting.ends_with("\r\n") && ::recv(fd, &byte, 1, 0) == 1) {
      greeting += byte;
    }
    ASSERT_TRUE(greeting.starts_with(std::string("\0G 1 ", 5))) << greeting;
    const std::string nonce = greeting.substr(5, kNonceHexDigits);
    const KeyReading key = ReadFolderKey(shared_.path());
    ASSERT_TRUE(key.key) << key.problem;
    const std::string payload =
        EncodeSignedPayload({ListChange::Add(EncodeCp932(line)), {}, {}});
    WriteAll(fd, SignNotice(*key.key, nonce, 1, payload));
    ::close(fd);
  }

  void PublishByNotice(const std::string& lines) {
    WriteBytes(shared_ / "velta.tmp", EncodeCp932(lines));
    const int fd = ConnectLoopback(std::stoi(port_));
    ASSERT_GE(fd, 0);
    WriteAll(fd, "a");
    ::close(fd);
  }

  // A real client program picks `name` and quick-fill `word` on today's
  // date and presses "反映".
  void AddThroughClient(const std::string& name, const std::string& word) {
    TempFolder config, runtime;
    fs::create_directories(config.path() / "PelmotApp");
    std::ofstream(config.path() / "PelmotApp" / "velta.ini")
        << "[svrname]\nsvrname=127.0.0.1\n\n[svrport]\nsvrport=" << port_
        << "\n\n[usename]\nusename=" << name
        << "\n\n[useaddr]\nuseaddr=127.0.0.1\n";
    ::chmod(runtime.path().c_str(), 0700);
    ChildProcess client(
        {VELTA_TEST_CLIENT_PATH, "--dir", shared_.path().string()},
        shared_.path(),
        {{"XDG_CONFIG_HOME", config.path().string()},
         {"XDG_RUNTIME_DIR", runtime.path().string()},
         {"QT_QPA_PLATFORM", "offscreen"}});
    auto ok = [&](const std::string& command) {
      EXPECT_TRUE(client.WriteLine(command));
      auto lines = client.LinesUntil(
          [](const std::string& l) {
            return l == "ok" || l.starts_with("error");
          },
          20000);
      return lines && lines->back() == "ok";
    };
    ASSERT_TRUE(ok("wait-login")) << client.Err();
    ASSERT_TRUE(ok("goto " + std::to_string(today_.year) + " " +
                   std::to_string(today_.month) + " 1"));
    ASSERT_TRUE(ok("add " + std::to_string(today_.month) + " " +
                   std::to_string(today_.day) + " " + name + " " + word));
    EXPECT_TRUE(ok("quit"));
    EXPECT_EQ(client.WaitForExit(), 0) << client.Err();
  }

  const Today today_ = LocalToday();
  TempFolder shared_;
  const std::string port_ = std::to_string(UnusedPort());
  const int http_port_ = UnusedPort();
  std::unique_ptr<ChildProcess> server_;
};

TEST_F(HttpSystemTest, ALiveViewerSeesAnEntryPublishedByARealClient) {
  EventStream events(http_port_);
  ASSERT_TRUE(events.WaitForId(0)) << "no first event";

  std::string page = Get("/");
  ASSERT_EQ(StatusOf(page), 200) << page;
  EXPECT_THAT(page, HasSubstr("本日の予定"));
  EXPECT_THAT(page, HasSubstr("<b>山田</b>午前半休"));

  // A real client program adds an entry for today for 佐藤 and 反映s it.
  AddThroughClient("佐藤", "年休");
  ASSERT_TRUE(events.WaitForId(1)) << "no event after the publish";
  page = Get("/");
  EXPECT_THAT(page, HasSubstr("<b>佐藤</b>年休"));

  // The member's feed holds it; the other member's does not.
  const std::string feed = Get("/velta.ics?member=%E4%BD%90%E8%97%A4");
  EXPECT_EQ(StatusOf(feed), 200);
  EXPECT_THAT(HeaderOf(feed, "Content-Type"), HasSubstr("text/calendar"));
  EXPECT_THAT(BodyOf(feed), HasSubstr("SUMMARY:佐藤年休"));
  EXPECT_THAT(BodyOf(feed), Not(HasSubstr("午前半休")));

  // Polling stays cheap: HEAD has no body, a known ETag gives 304.
  const std::string tag = HeaderOf(feed, "ETag");
  ASSERT_FALSE(tag.empty());
  const std::string head =
      HttpGet(http_port_, "/velta.ics?member=%E4%BD%90%E8%97%A4", "", "HEAD");
  EXPECT_EQ(StatusOf(head), 200);
  EXPECT_EQ(HeaderOf(head, "ETag"), tag);
  EXPECT_TRUE(BodyOf(head).empty());
  const std::string again = Get("/velta.ics?member=%E4%BD%90%E8%97%A4",
                                "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(StatusOf(again), 304);
  EXPECT_TRUE(BodyOf(again).empty());
}

TEST_F(HttpSystemTest, BadRequestsAreAnsweredAndChangeNothing) {
  const std::string list_before = ReadBytes(shared_ / "velta.lst");
  EventStream events(http_port_);
  ASSERT_TRUE(events.WaitForId(0));
  // Idle and half-open connections hold no one else up.
  std::vector<int> idle;
  for (int i = 0; i < 50; ++i) idle.push_back(ConnectLoopback(http_port_));
  const int half = ConnectLoopback(http_port_);
  WriteAll(half, "GET / HTTP/1.1\r\nHost: x\r\n");

  struct Case {
    const char* name;
    std::string request;
    std::vector<int> statuses;  // any of these; 0: closed without answer
  };
  const std::string big(20000, 'a');
  const Case kCases[] = {
      {"post",
       "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n"
       "Connection: close\r\n\r\nhello",
       {405}},
      {"put-list",
       "PUT /velta.lst HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n"
       "Connection: close\r\n\r\nx",
       {405}},
      {"dot-dot",
       "GET /../velta.lst HTTP/1.1\r\nHost: x\r\nConnection: close"
       "\r\n\r\n",
       {404, 400}},
      {"encoded-dot-dot",
       "GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nHost: x\r\n"
       "Connection: close\r\n\r\n",
       {404, 400}},
      {"encoded-list",
       "GET /%76elta.lst HTTP/1.1\r\nHost: x\r\nConnection: "
       "close\r\n\r\n",
       {404}},
      {"long-line",
       "GET /" + big + " HTTP/1.1\r\nHost: x\r\n\r\n",
       {414, 431, 400, 0}},
      {"long-header",
       "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + big + "\r\n\r\n",
       {431, 413, 400, 0}},
      {"garbage",
       std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) +
           "\r\n\r\n",
       {400, 0}},
  };
  for (const Case& c : kCases) {
    const std::string response = HttpExchange(http_port_, c.request, 5000);
    EXPECT_THAT(c.statuses, ::testing::Contains(StatusOf(response)))
        << c.name << ": " << response.substr(0, 200);
  }
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), list_before);

  // The schedule side goes on: a publish reaches the live viewer and the
  // pages, while the idle connections are still open.
  PublishByNotice(std::to_string(today_.month) + "," +
                  std::to_string(today_.day) +
                  ",佐藤<script>alert(1)</script>\r\n");
  ASSERT_TRUE(events.WaitForId(1));
  const std::string page = Get("/");
  EXPECT_THAT(page, HasSubstr("<b>佐藤</b>&lt;script&gt;alert(1)"));
  EXPECT_THAT(page, Not(HasSubstr("<script>alert")));
  // Publishes close together each reach the viewer as an event of its own.
  // (Changes, not whole proposals: two proposals written to the one
  // "velta.tmp" close together may be read as one.)
  PublishChange("1,1,佐藤年休");
  PublishChange("1,2,佐藤年休");
  ASSERT_TRUE(events.WaitForId(3));
  EXPECT_EQ(events.Ids(), (std::vector<long>{0, 1, 2, 3}));
  for (int fd : idle) ::close(fd);
  ::close(half);
}

// Changes signed and applied by the real server reach "最近の変更" from
// its journal, newest first, with every publish.
TEST_F(HttpSystemTest, RecentChangesListTheServersChangesNewestFirst) {
  EventStream events(http_port_);
  ASSERT_TRUE(events.WaitForId(0));
  PublishChange("1,1,佐藤年休");
  ASSERT_TRUE(events.WaitForId(1));
  PublishChange("1,2,佐藤<b>出張");
  ASSERT_TRUE(events.WaitForId(2));
  const std::string page = Get("/changes");
  ASSERT_EQ(StatusOf(page), 200) << page;
  EXPECT_THAT(HeaderOf(page, "Content-Type"), HasSubstr("text/html"));
  const std::string body = BodyOf(page);
  const std::size_t newer = body.find(
      "＋</span> <span class=\"md\">1月2日</span> <b>佐藤</b>"
      "&lt;b&gt;出張</li>");
  const std::size_t older = body.find(
      "＋</span> <span class=\"md\">1月1日</span> <b>佐藤</b>年休</li>");
  ASSERT_NE(newer, std::string::npos) << body;
  ASSERT_NE(older, std::string::npos) << body;
  EXPECT_LT(newer, older);
  EXPECT_THAT(BodyOf(Get("/")),
              HasSubstr("<a href=\"/changes\">最近の変更</a>"));
}

// Debian's chromium shows the month page; an entry published by a real
// client appears on the open page by itself.
TEST_F(HttpSystemTest, TheMonthPageInARealBrowserFollowsAPublish) {
  if (::velta::testing::HeadlessBrowser::Program().empty()) {
    GTEST_SKIP() << "chromium is not installed (scripts/setup.sh)";
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(http_port_);
  ::velta::testing::HeadlessBrowser browser(1280, 900);
  ASSERT_TRUE(browser.Open(base + "/month/2026/11"));
  // The DOM holds the entry, the holiday name and the rokuyo of each day.
  EXPECT_TRUE(browser.Holds(
      "document.getElementById('d3').innerText.includes('文化の日') && "
      "document.getElementById('d3').innerText.includes('佐藤') && "
      "document.getElementById('d3').innerText.includes('文化祭')"));
  EXPECT_TRUE(browser.Holds(
      "document.getElementById('d23').innerText.includes('勤労感謝の日')"));
  EXPECT_TRUE(browser.Holds(
      "[...document.querySelectorAll('.day .rk')].length === 30 && "
      "[...document.querySelectorAll('.day .rk')].every(e => "
      "/^(先勝|友引|先負|仏滅|大安|赤口)$/.test(e.textContent))"));
  EXPECT_TRUE(browser.Holds(
      "getComputedStyle(document.querySelector('#d1 .num')).color === "
      "'rgb(221, 0, 0)'"));  // Sunday the 1st in red

  ASSERT_TRUE(browser.Open(base + "/"));
  const std::string today_cell =
      "document.getElementById('d" + std::to_string(today_.day) + "')";
  ASSERT_TRUE(browser.Holds(today_cell + ".innerText.includes('午前半休')"));
  ASSERT_FALSE(browser.Holds(today_cell + ".innerText.includes('年休')"));
  // A mark that a reload of the page would wipe.
  ASSERT_TRUE(browser.Holds("(window.veltaMark = 1) === 1"));
  AddThroughClient("佐藤", "年休");
  EXPECT_TRUE(browser.WaitUntil(
      today_cell +
      ".innerText.includes('年休') && window.veltaMark === 1 && "
      "document.querySelector('section.today').innerText"
      ".includes('年休')"));
}

// At a phone's width (a 390-px frame in the page, as the browser's window
// cannot be that narrow) the week is one card per day and neither the week,
// the month nor the day list scrolls sideways, even with long entries.
TEST_F(HttpSystemTest, PhoneWidthPagesNeverScrollSideways) {
  if (::velta::testing::HeadlessBrowser::Program().empty()) {
    GTEST_SKIP() << "chromium is not installed (scripts/setup.sh)";
  }
  EventStream events(http_port_);
  ASSERT_TRUE(events.WaitForId(0));
  const std::string day =
      std::to_string(today_.month) + "," + std::to_string(today_.day) + ",";
  PublishByNotice(day + "山田" + std::string(120, 'W') + "\r\n" + day +
                  "佐藤外出 午後 取引先訪問のため直帰します。連絡は携帯まで"
                  "お願いします。\r\n" +
                  day + "来客https://example.com/" + std::string(80, 'a') +
                  "\r\n");
  ASSERT_TRUE(events.WaitForId(1));

  const std::string base = "http://127.0.0.1:" + std::to_string(http_port_);
  ::velta::testing::HeadlessBrowser browser(1280, 900);
  ASSERT_TRUE(browser.Open(base + "/changes"));
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", today_.year, today_.month,
                today_.day);
  // Shows the page at `path` in a 390-px frame, tall enough for no
  // scroll bar to take width as a phone's does not. The pages' policy
  // allows no framed loads, so the frame gets the fetched page as its
  // srcdoc (same origin, same policy, same addresses).
  const std::string doc = "document.getElementById('phone').contentDocument";
  auto phone = [&](const std::string& path) {
    return browser.Holds(
               "(() => { document.body.innerHTML = ''; fetch('" + path +
               "').then(r => r.text()).then(t => { const f = "
               "document.createElement('iframe'); f.id = 'phone'; "
               "f.style.cssText = 'width:390px;height:5000px;border:0'; "
               "f.srcdoc = t; document.body.append(f); }); return true; "
               "})()") &&
           browser.WaitUntil("document.getElementById('phone') && " + doc +
                             ".readyState === 'complete' && " + doc +
                             ".getElementById('content')");
  };
  for (const std::string& path : {std::string("/week"), std::string("/"),
                                  "/day?date=" + std::string(date)}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(phone(path));
    EXPECT_TRUE(browser.Holds(doc + ".documentElement.clientWidth === 390"));
    EXPECT_TRUE(browser.Holds(doc + ".body.innerText.includes('WWWW')"));
    EXPECT_TRUE(browser.Holds(doc + ".documentElement.scrollWidth <= 390 && " +
                              doc + ".body.scrollWidth <= 390"));
  }
  // The week as cards: the names column hidden, each day below the last,
  // its cells naming their member.
  ASSERT_TRUE(phone("/week"));
  EXPECT_TRUE(browser.Holds("getComputedStyle(" + doc +
                            ".querySelector('.names')).display === "
                            "'none'"));
  EXPECT_TRUE(browser.Holds(
      "(() => { const d = [..." + doc +
      ".querySelectorAll('.wday')].map(e => e.getBoundingClientRect()); "
      "return d.length === 7 && d.every((r, i) => r.width <= 390 && "
      "(i === 0 || r.top >= d[i - 1].bottom)); })()"));
  EXPECT_TRUE(browser.Holds("[..." + doc +
                            ".querySelectorAll('.wday.today .cell')].some(c "
                            "=> c.innerText.startsWith('山田') && "
                            "c.offsetHeight > 0)"));
  // At a desktop's width the same page is the grid of members and days.
  ASSERT_TRUE(browser.Holds(
      "(document.getElementById('phone').style.width = '1280px') === "
      "'1280px'"));
  EXPECT_TRUE(browser.WaitUntil("getComputedStyle(" + doc +
                                ".querySelector('.names')).display === "
                                "'contents'"));
}

// When the server goes away an open page says so at its top; when it is
// back the banner goes and the page catches up by itself.
TEST_F(HttpSystemTest, APageSaysWhenTheServerIsGoneAndCatchesUpAfter) {
  if (::velta::testing::HeadlessBrowser::Program().empty()) {
    GTEST_SKIP() << "chromium is not installed (scripts/setup.sh)";
  }
  const std::string base = "http://127.0.0.1:" + std::to_string(http_port_);
  ::velta::testing::HeadlessBrowser browser(1280, 800);
  ASSERT_TRUE(browser.Open(base + "/week"));
  const std::string banner = "document.getElementById('offline')";
  // Connected: the banner stays hidden.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(
      browser.Holds(banner + ".hidden && " + banner + ".offsetHeight === 0"));
  ASSERT_TRUE(browser.Holds("(window.veltaMark = 1) === 1"));

  server_->Signal(SIGTERM);
  ASSERT_EQ(server_->WaitForExit(), 0) << server_->Err();
  ASSERT_TRUE(browser.WaitUntil(banner + ".offsetHeight > 0", 15000));
  EXPECT_TRUE(browser.Holds(banner +
                            ".innerText === 'サーバーに接続していません' && " +
                            banner + ".getBoundingClientRect().top === 0"));

  // The list changes while the server is down; it comes back with it.
  WriteBytes(shared_ / "velta.lst",
             EncodeCp932(std::to_string(today_.month) + "," +
                         std::to_string(today_.day) + ",佐藤戻り後の予定\r\n"));
  StartServer();
  EXPECT_TRUE(browser.WaitUntil(
      banner + ".hidden && document.getElementById('content').innerText"
               ".includes('戻り後の予定') && window.veltaMark === 1",
      20000));
}

}  // namespace
}  // namespace velta
