// Members write from the web: signed in, through the same single writer as
// the desktop, journaled, and seen by the desktop clients at once; and every
// refusal applies nothing. Starts the real veltsrv, veltactl and a desktop
// test client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/testing/net_test_support.h"
#include "schedule/cp932.h"
#include "schedule/line_list.h"
#include "schedule/test_support.h"
#include "server/journal/journal.h"
#include "tests/child_process.h"
#include "tests/http_test_support.h"
#include "tests/test_client_process.h"

namespace velta {
namespace {

namespace fs = std::filesystem;
using ::velta::testing::BodyOf;
using ::velta::testing::ChildProcess;
using ::velta::testing::HeaderOf;
using ::velta::testing::HttpExchange;
using ::velta::testing::ReadBytes;
using ::velta::testing::StatusOf;
using ::velta::testing::TempFolder;
using ::velta::testing::UnusedPort;
using ::velta::testing::WriteBytes;

constexpr char kPassphrase[] = "office-secret-1";

// Polls `done` every 10 ms and checks it once more after the deadline, so a condition that turns
// true during the last sleep still counts; a 5000 ms deadline allows 500 checks in the loop plus
// that final one.
bool WaitUntil(const std::function<bool()>& done, int deadline_ms) {
  for (int waited = 0; waited < deadline_ms; waited += 10) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// A date three days ahead, as the pages and the list see it.
struct Day {
  std::string iso;   // YYYY-MM-DD
  // The list's own date prefix: the month and the day without leading zeros, each followed by a
  // comma. A line like "1,1,元日" starts this way, and Count builds whole lines from this prefix.
  std::string list;  // M,D,
};
// Adds whole days of seconds to the current time and reads the result in local time, so `iso` and
// `list` name the same calendar day.
Day DaysAhead(int days) {
  const std::time_t at = std::time(nullptr) + days * 24 * 60 * 60;
  std::tm local{};
  ::localtime_r(&at, &local);
  // Sixteen bytes hold the ten characters of YYYY-MM-DD plus the terminator.
  char iso[16];
  std::strftime(iso, sizeof iso, "%Y-%m-%d", &local);
  return {iso, std::to_string(local.tm_mon + 1) + "," +
                   std::to_string(local.tm_mday) + ","};
}

// Each test chooses whether to call SetPassphrase before StartServer. The tests talk to the server
// through raw HTTP exchanges, and they check the effects in velta.lst and the journal in the
// shared folder.
class WebWriteSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both member names are written in CP932 with CR LF endings, and addr.dat gets two loopback
    // lines, as many as the names.
    WriteBytes(shared_ / "user.dat", EncodeCp932("佐藤\r\n山田\r\n"));
    WriteBytes(shared_ / "addr.dat", "127.0.0.1\r\n127.0.0.1\r\n");
    // The list starts with one line, so the "before" copies that some tests take are never empty.
    WriteBytes(shared_ / "velta.lst", EncodeCp932("1,1,元日\r\n"));
  }
  // Feeds the passphrase to veltactl on its input and closes that input so the tool can finish. A
  // nonzero exit fails the test with the tool's error output. It must run before StartServer for
  // sign-in to work.
  void SetPassphrase(const std::string& passphrase) {
    ChildProcess tool({VELTACTL_PATH, "web-passphrase", "--state",
                       shared_.path().string()},
                      shared_.path());
    ASSERT_TRUE(tool.WriteLine(passphrase));
    tool.CloseInput();
    ASSERT_EQ(tool.WaitForExit(), 0) << tool.Err();
  }
  void StartServer() {
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{VELTSRV_PATH, "--headless", "--http-port",
                                 std::to_string(http_port_), "--http-bind",
                                 "127.0.0.1", port_},
        shared_.path());
    // Requests go out only after both of the server's readiness lines have been seen: the desktop
    // port first, then the published web address.
    ASSERT_TRUE(server_->WaitForLine("  port: " + port_ + " 番で待機中です"))
        << server_->Err();
    ASSERT_TRUE(server_->WaitForLine(
        "予定表を公開しました: http://127.0.0.1:" + std::to_string(http_port_) +
        "/"))
        << server_->Err();
  }
  // One request; `headers` are extra header lines, each ending in CR LF.
  std::string Request(const std::string& method, const std::string& target,
                      const std::string& body = "",
                      const std::string& headers = "") {
    // Each request carries its own Host header and asks the server to close the connection after
    // one answer.
    std::string request = method + " " + target +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" +
                          std::to_string(http_port_) +
                          "\r\nConnection: close\r\n" + headers;
    // A non-GET always gets Content-Type and Content-Length, so a bodiless DELETE sends
    // Content-Length: 0.
    if (!body.empty() || method != "GET") {
      request += "Content-Type: application/json\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n";
    }
    // The blank line ends the headers. Any body follows it as given.
    request += "\r\n" + body;
    return HttpExchange(http_port_, request);
  }
  // Signs in as `member`: the cookie and CSRF header lines for writes.
  std::string SignIn(const std::string& member) {
    const std::string answer =
        Request("POST", "/api/session",
                R"({"member":")" + member + R"(","passphrase":")" +
                    kPassphrase + "\"}");
    // EXPECT and not ASSERT, because gtest's ASSERT needs a void function and this one returns the
    // headers.
    EXPECT_EQ(StatusOf(answer), 200) << answer;
    const std::string cookie = HeaderOf(answer, "Set-Cookie");
    // Everything from the first ';' onward is dropped, so only "name=value" of the cookie is sent
    // back.
    const std::string token = cookie.substr(0, cookie.find(';'));
    const std::string body = BodyOf(answer);
    const std::size_t at = body.find("\"csrf\":\"");
    // Takes the 64 characters that follow the 8-character `"csrf":"` marker, or an empty token if
    // there is no marker.
    const std::string csrf =
        at == std::string::npos ? "" : body.substr(at + 8, 64);
    // Two header lines, each ending in CR LF, in the form Request's `headers` expects.
    return "Cookie: " + token + "\r\nX-CSRF-Token: " + csrf + "\r\n";
  }
  // Counts exact matches of the CP932-encoded line among the list's lines. The result is 0 when
  // the line is absent and above 1 when it is duplicated.
  int Count(const std::string& line) {
    const LineList lines = SplitLines(ReadBytes(shared_ / "velta.lst"));
    return static_cast<int>(
        std::count(lines.begin(), lines.end(), EncodeCp932(line)));
  }

  TempFolder shared_;
  const std::string port_ = std::to_string(UnusedPort());
  const int http_port_ = UnusedPort();
  std::unique_ptr<ChildProcess> server_;
};

TEST_F(WebWriteSystemTest, AnEntryFromThePageReachesTheListTheDesktopAndTheJournal) {
  SetPassphrase(kPassphrase);
  StartServer();
  ::velta::testing::TestClientProcess desktop(shared_.path(), port_, "山田");
  ASSERT_TRUE(desktop.Do("wait-login"));
  const std::string session = SignIn("佐藤");
  const Day day = DaysAhead(3);

  const std::string added =
      Request("POST", "/api/entries",
              R"({"date":")" + day.iso + R"(","text":"年休"})", session);
  // 201 for a new entry. The write is checked in the file right after the answer.
  ASSERT_EQ(StatusOf(added), 201) << added;
  // The answer comes once the server has written the list.
  EXPECT_EQ(Count(day.list + "佐藤年休"), 1);
  // The desktop client shows it (its day view on that day).
  ASSERT_TRUE(desktop.Do("goto " + day.iso.substr(0, 4) + " " +
                         std::to_string(std::stoi(day.iso.substr(5, 2))) + " " +
                         std::to_string(std::stoi(day.iso.substr(8, 2)))));
  EXPECT_TRUE(desktop.Do("wait-for day " + day.list + "佐藤年休"));

  // Changed, then deleted, from the page.
  const std::string id = BodyOf(added).substr(7, BodyOf(added).size() - 9);
  // The id is the added answer's body without its 7-character `{"id":"` head and its `"}` tail.
  const std::string changed = Request(
      "PUT", "/api/entries/" + id, R"({"text":"午後半休"})", session);
  ASSERT_EQ(StatusOf(changed), 200) << changed;
  EXPECT_EQ(Count(day.list + "佐藤年休"), 0);
  EXPECT_EQ(Count(day.list + "佐藤午後半休"), 1);
  // A change answers with a new id taken the same way, and the delete below uses that new id
  // rather than the first one.
  const std::string new_id =
      BodyOf(changed).substr(7, BodyOf(changed).size() - 9);
  EXPECT_EQ(StatusOf(Request("DELETE", "/api/entries/" + new_id, "", session)),
            204);
  EXPECT_EQ(Count(day.list + "佐藤午後半休"), 0);

  // The desktop adds one: the page's data shows it.
  ASSERT_TRUE(desktop.Do("add " + std::to_string(std::stoi(day.iso.substr(5, 2))) +
                         " " + std::to_string(std::stoi(day.iso.substr(8, 2))) +
                         " 山田 出張"));
  // The desktop's add reaches the web data some time after its command returns, so the
  // unauthenticated entry query is polled for up to five seconds.
  EXPECT_TRUE(WaitUntil(
      [&] {
        return BodyOf(Request("GET", "/api/entries?from=" + day.iso + "&to=" +
                                         day.iso))
                   .find("出張") != std::string::npos;
      },
      5000));

  // Every web change is in the journal with the member and the road.
  Journal journal(shared_ / kJournalFileName, Journal::Mode::kRead);
  const std::vector<ChangeRecord> history = journal.History({});
  // The journal lists the newest record first. Index 0 is the desktop's add, and indexes 1 to 3
  // are the web delete, change and add.
  ASSERT_GE(history.size(), 4u);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(history[i].member, "佐藤");
    EXPECT_EQ(history[i].road, "web");
    EXPECT_EQ(history[i].address, "127.0.0.1");
  }
  // The desktop's own record carries a different road name from "web".
  EXPECT_EQ(history[0].road, "入力画面");
  EXPECT_TRUE(desktop.Do("quit"));
}

TEST_F(WebWriteSystemTest, WithoutAUsablePassphraseNothingIsWritten) {
  const std::string before = ReadBytes(shared_ / "velta.lst");
  const Day day = DaysAhead(3);
  const std::string body = R"({"date":")" + day.iso + R"(","text":"年休"})";
  // No passphrase: no sign-in, no write.
  StartServer();
  // With no passphrase set, both sign-in and a write without a session get 403.
  EXPECT_EQ(StatusOf(Request("POST", "/api/session",
                             R"({"member":"佐藤","passphrase":"x"})")),
            403);
  EXPECT_EQ(StatusOf(Request("POST", "/api/entries", body)), 403);
  // The server is stopped and waited for, so the same ports can be used by the next StartServer
  // and its error output is complete.
  server_->Signal(SIGTERM);
  server_->WaitForExit();

  // An unreadable velta.web turns writes off and says so on the log.
  WriteBytes(shared_ / "velta.web", "garbage\n");
  // This run reads the unreadable velta.web written just above.
  StartServer();
  EXPECT_EQ(StatusOf(Request("POST", "/api/session",
                             R"({"member":"佐藤","passphrase":"x"})")),
            403);
  server_->Signal(SIGTERM);
  server_->WaitForExit();
  // The log lines are checked only after exit, once the error output is complete.
  EXPECT_NE(server_->Err().find("velta.web が壊れています"), std::string::npos)
      << server_->Err();
  EXPECT_NE(server_->Err().find("書き込みを受け付けません"), std::string::npos);
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), before);
}

TEST_F(WebWriteSystemTest, WritesNeedTheTokenAndThisSiteAndABoundedBody) {
  SetPassphrase(kPassphrase);
  StartServer();
  const std::string before = ReadBytes(shared_ / "velta.lst");
  const std::string session = SignIn("佐藤");
  // Keeps only the Cookie line with its CR LF (the +2), without the CSRF header.
  const std::string cookie = session.substr(0, session.find("\r\n") + 2);
  const Day day = DaysAhead(3);
  const std::string body = R"({"date":")" + day.iso + R"(","text":"年休"})";
  // Right cookie without the token gives 403.
  EXPECT_EQ(StatusOf(Request("POST", "/api/entries", body, cookie)), 403);
  // A valid token and cookie still give 403 when the Origin names another site.
  EXPECT_EQ(StatusOf(Request("POST", "/api/entries", body,
                             session + "Origin: http://evil.example\r\n")),
            403);
  // A session value of the right length that the server never issued gives 401, not 403.
  EXPECT_EQ(StatusOf(Request("POST", "/api/entries", body,
                             "Cookie: velta_session=" + std::string(64, 'a') +
                                 "\r\n")),
            401);
  // A 70 KiB body is refused with 413.
  EXPECT_EQ(StatusOf(Request("POST", "/api/entries",
                             std::string(70 * 1024, ' '), session)),
            413);
  // A form from another site is refused the same way.
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), before);
  // Script in an entry stays text in the JSON.
  ASSERT_EQ(StatusOf(Request("POST", "/api/entries",
                             R"({"date":")" + day.iso +
                                 R"(","text":"<script>x</script>"})",
                             session)),
            201);
  // Read without a session, as in the first test.
  const std::string listed = BodyOf(Request("GET", "/api/entries"));
  EXPECT_NE(listed.find("<script>x</script>"), std::string::npos);
  // ... and text in the pages.
  for (const std::string page : {"/day?date=" + day.iso, std::string("/")}) {
    const std::string shown = BodyOf(Request("GET", page, "", session));
    EXPECT_NE(shown.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos)
        << page;
    EXPECT_EQ(shown.find("<script>x"), std::string::npos) << page;
  }
  // The JSON reply states UTF-8 explicitly.
  EXPECT_EQ(HeaderOf(Request("GET", "/api/entries"), "Content-Type"),
            "application/json; charset=utf-8");
}

}  // namespace
}  // namespace velta
