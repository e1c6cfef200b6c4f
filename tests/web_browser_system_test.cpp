// A member writes from a phone in a real browser: Debian's chromium at
// 390 px signs in through the form, adds, changes and deletes entries with
// the page's own links and buttons, against the real veltsrv with a real
// desktop client beside it. Also looks at the forms and the week at 390 and
// 1280 px: nothing outside the page, nothing on top of another thing, and a
// screenshot of each in the build folder to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "net/testing/net_test_support.h"
#include "schedule/cp932.h"
#include "schedule/line_list.h"
#include "schedule/test_support.h"
#include "server/journal/journal.h"
#include "tests/child_process.h"
#include "tests/headless_browser.h"
#include "tests/test_client_process.h"

namespace velta {
namespace {

namespace fs = std::filesystem;
using ::velta::testing::ChildProcess;
using ::velta::testing::HeadlessBrowser;
using ::velta::testing::ReadBytes;
using ::velta::testing::TempFolder;
using ::velta::testing::TestClientProcess;
using ::velta::testing::UnusedPort;
using ::velta::testing::WriteBytes;
using Clock = std::chrono::steady_clock;

constexpr char kPassphrase[] = "office-secret-1";
constexpr int kPhoneWidth = 390;
constexpr int kPhoneHeight = 844;
constexpr int kDesktopWidth = 1280;
constexpr int kDesktopHeight = 900;

// A day `days` from today, as the pages, the list and the desktop client's
// commands name it.
struct Day {
  std::string iso;      // YYYY-MM-DD
  std::string list;     // M,D,
  std::string month_day;  // "M D"
  std::string year;
};
Day DaysAhead(int days) {
  const std::time_t at = std::time(nullptr) + days * 24 * 60 * 60;
  std::tm local{};
  ::localtime_r(&at, &local);
  char iso[16];
  std::strftime(iso, sizeof iso, "%Y-%m-%d", &local);
  const std::string month = std::to_string(local.tm_mon + 1);
  const std::string day = std::to_string(local.tm_mday);
  return {iso, month + "," + day + ",", month + " " + day,
          std::to_string(local.tm_year + 1900)};
}

// A JavaScript string literal of UTF-8 text without quotes or backslashes.
std::string Js(const std::string& text) { return "'" + text + "'"; }

// Script: the first element of `selector` whose text holds every one of
// `words`, or null.
std::string ElementWith(const std::string& selector,
                        const std::vector<std::string>& words) {
  std::string test;
  for (const std::string& word : words) {
    test += " && e.innerText.includes(" + Js(word) + ")";
  }
  return "[...document.querySelectorAll(" + Js(selector) +
         ")].find(e => true" + test + ")";
}

// Script giving "" when no two visible elements of `selector` overlap (one
// inside the other does not count), else the two.
std::string Overlaps(const std::string& selector) {
  return "(() => { const v = [...document.querySelectorAll(" + Js(selector) +
         ")].map(e => [e, e.getBoundingClientRect()])"
         ".filter(([e, r]) => r.width > 0 && r.height > 0);"
         " for (let i = 0; i < v.length; ++i) for (let j = i + 1; j < v.length;"
         " ++j) { const [x, a] = v[i], [y, b] = v[j];"
         " if (x.contains(y) || y.contains(x)) continue;"
         " if (a.left < b.right - 1 && b.left < a.right - 1 &&"
         " a.top < b.bottom - 1 && b.top < a.bottom - 1)"
         " return x.outerHTML.slice(0, 90) + ' / ' + y.outerHTML.slice(0, 90);"
         " } return ''; })()";
}

// Script giving "" when the page does not scroll sideways and no visible
// element reaches past the viewport's sides or hides part of its text in
// a box too small for it, else the first such element.
constexpr char kOutside[] =
    "(() => { const w = document.documentElement.clientWidth;"
    " if (document.documentElement.scrollWidth > w)"
    " return 'page scrolls sideways: ' + document.documentElement.scrollWidth;"
    " for (const e of document.querySelectorAll('body *')) {"
    " const r = e.getBoundingClientRect();"
    " if (r.width === 0 || r.height === 0) continue;"
    " if (r.left < -1 || r.right > w + 1)"
    " return 'outside: ' + e.outerHTML.slice(0, 120);"
    " const s = getComputedStyle(e);"
    " if (!['INPUT', 'SELECT', 'TEXTAREA'].includes(e.tagName) &&"
    " s.overflowX !== 'visible' && e.scrollWidth > e.clientWidth + 1)"
    " return 'clipped: ' + e.outerHTML.slice(0, 120); }"
    " return ''; })()";

// What the forms, the week and the user bar show side by side.
constexpr char kLaidOut[] =
    "header.bar h1, header.bar a, header.bar button, header.bar .name,"
    " header.bar .updated, p.error, p.plain, form label,"
    " form input:not([type=hidden]), form select, form button, form a,"
    " .wday .wh, .wday .cell, .wday > p.none, .week .names > div";

class WebBrowserSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (HeadlessBrowser::Program().empty()) {
      GTEST_SKIP() << "chromium is not installed (scripts/setup.sh)";
    }
    WriteBytes(shared_ / "user.dat", EncodeCp932("佐藤\r\n山田\r\n"));
    WriteBytes(shared_ / "addr.dat", "127.0.0.1\r\n127.0.0.1\r\n");
    // A week with something on it, one entry long enough to wrap.
    const Day today = DaysAhead(0), tomorrow = DaysAhead(1);
    WriteBytes(shared_ / "velta.lst",
               EncodeCp932("1,1,元日\r\n" + today.list + "山田午前半休\r\n" +
                           today.list + "佐藤外出 取引先の本社ビルで定例の打ち"
                           "合わせ、終わり次第直帰します\r\n" +
                           tomorrow.list + "佐藤出張 大阪\r\n"));
    ChildProcess tool({VELTACTL_PATH, "web-passphrase", "--state",
                       shared_.path().string()},
                      shared_.path());
    ASSERT_TRUE(tool.WriteLine(kPassphrase));
    tool.CloseInput();
    ASSERT_EQ(tool.WaitForExit(), 0) << tool.Err();
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{VELTSRV_PATH, "--headless", "--http-port",
                                 std::to_string(http_port_), "--http-bind",
                                 "127.0.0.1", port_},
        shared_.path());
    ASSERT_TRUE(server_->WaitForLine(
        "予定表を公開しました: " + base_ + "/"))
        << server_->Err();
    browser_ = std::make_unique<HeadlessBrowser>(kDesktopWidth,
                                                 kDesktopHeight);
  }

  // Opens the sign-in page on a phone and signs in as a member would:
  // picks the name, types the passphrase, presses ログイン.
  void SignIn(const std::string& member) {
    ASSERT_TRUE(browser_->Open(base_ + "/login"));
    ASSERT_TRUE(browser_->Emulate(kPhoneWidth, kPhoneHeight, true));
    ASSERT_TRUE(browser_->Holds(
        "(document.getElementById('member').value = " + Js(member) +
        ") && (document.getElementById('passphrase').value = " +
        Js(kPassphrase) +
        ") && (document.querySelector('form.signin button').click(), true)"));
    ASSERT_TRUE(browser_->WaitUntil(
        "location.pathname === '/' && document.readyState === 'complete' && "
        "document.querySelector('.user .name').innerText === " +
        Js(member)))
        << browser_->Text("location.href + ' ' + document.body.innerText")
               .value_or("?");
  }

  // Waits for the page at `path` (loaded and complete) after a click.
  ::testing::AssertionResult Arrived(const std::string& path) {
    if (browser_->WaitUntil("location.pathname === " + Js(path) +
                            " && document.readyState === 'complete'")) {
      return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "not at " << path << ": "
           << browser_->Text("location.href + ' ' + document.readyState + "
                             "' ' + document.body.innerText")
                  .value_or("?");
  }

  int Count(const std::string& line) {
    const LineList lines = SplitLines(ReadBytes(shared_ / "velta.lst"));
    return static_cast<int>(
        std::count(lines.begin(), lines.end(), EncodeCp932(line)));
  }

  std::vector<ChangeRecord> History() {
    Journal journal(shared_ / kJournalFileName, Journal::Mode::kRead);
    return journal.History({});
  }

  // Lays the open page out at `width` (a phone's below 640), checks that
  // nothing leaves the page or covers another thing, and saves a screenshot
  // "NAME-WIDTH.png" in the build folder.
  void LookAt(const std::string& name, int width) {
    SCOPED_TRACE(name + " at " + std::to_string(width));
    const bool phone = width < 640;
    ASSERT_TRUE(browser_->Emulate(width, phone ? kPhoneHeight : kDesktopHeight,
                                  phone));
    EXPECT_EQ(browser_->Text(kOutside), "");
    EXPECT_EQ(browser_->Text(Overlaps(kLaidOut)), "");
    fs::create_directories(VELTA_SCREENSHOT_DIR);
    EXPECT_TRUE(browser_->Screenshot(std::string(VELTA_SCREENSHOT_DIR) + "/" +
                                     name + "-" + std::to_string(width) +
                                     ".png"));
  }

  TempFolder shared_;
  const std::string port_ = std::to_string(UnusedPort());
  const int http_port_ = UnusedPort();
  const std::string base_ = "http://127.0.0.1:" + std::to_string(http_port_);
  std::unique_ptr<ChildProcess> server_;
  std::unique_ptr<HeadlessBrowser> browser_;
};

// Add with ＋, see the desktop's entry arrive by itself, change through the
// edit link, delete through the confirmation: each step in the list, on the
// desktop and in the journal as the member's, by the road "web".
TEST_F(WebBrowserSystemTest, AMemberAddsChangesAndDeletesFromThePhone) {
  TestClientProcess desktop(shared_.path(), port_, "山田");
  ASSERT_TRUE(desktop.Do("wait-login"));
  const Day day = DaysAhead(3);
  ASSERT_TRUE(desktop.Do("goto " + day.year + " " + day.month_day));
  SignIn("佐藤");

  // The day's list, then its ＋.
  ASSERT_TRUE(browser_->Navigate(base_ + "/day?date=" + day.iso));
  ASSERT_TRUE(browser_->Holds(
      "(document.querySelector('a.bigadd').click(), true)"));
  ASSERT_TRUE(Arrived("/add"));
  EXPECT_TRUE(browser_->Holds(
      "document.getElementById('date').value === " + Js(day.iso) +
      " && document.getElementById('member').value === '佐藤'"));
  // A preset button fills the text without sending the form.
  ASSERT_TRUE(browser_->Holds(ElementWith(".presets button", {"年休"}) +
                              ".click() === undefined"));
  ASSERT_TRUE(browser_->Holds(
      "location.pathname === '/add' && "
      "document.getElementById('text').value === '年休'"));

  // Sent: the desktop shows it within a second of the press.
  const Clock::time_point pressed = Clock::now();
  ASSERT_TRUE(browser_->Holds(
      "(document.querySelector('button[name=save]').click(), true)"));
  desktop.Send("wait-for day " + day.list + "佐藤年休");
  EXPECT_TRUE(desktop.Answered());
  const auto shown = std::chrono::duration_cast<std::chrono::milliseconds>(
      Clock::now() - pressed);
  EXPECT_LE(shown.count(), 1000);
  RecordProperty("submit_to_desktop_ms", static_cast<int>(shown.count()));
  // The browser lands on the day's list, which holds it, as does the file.
  ASSERT_TRUE(Arrived("/day"));
  EXPECT_TRUE(browser_->Holds(
      "location.search === " + Js("?date=" + day.iso) + " && " +
      ElementWith("ul.entries li", {"佐藤", "年休"})));
  EXPECT_EQ(Count(day.list + "佐藤年休"), 1);

  // The desktop adds one: the open page shows it without being reloaded.
  ASSERT_TRUE(browser_->Holds("(window.veltaMark = 1) === 1"));
  ASSERT_TRUE(desktop.Do("add " + day.month_day + " 山田 出張"));
  EXPECT_TRUE(browser_->WaitUntil(
      ElementWith("ul.entries li", {"山田", "出張"}) +
      " && window.veltaMark === 1"));

  // Changed through its edit link.
  ASSERT_TRUE(browser_->Holds(
      ElementWith("ul.entries a.edit", {"佐藤", "年休"}) + ".click() === "
      "undefined"));
  ASSERT_TRUE(Arrived("/edit"));
  EXPECT_TRUE(browser_->Holds(
      "document.getElementById('text').value === '年休' && "
      "document.getElementById('date').value === " + Js(day.iso) +
      " && document.getElementById('member').value === '佐藤'"));
  ASSERT_TRUE(browser_->Holds(
      "(document.getElementById('text').value = '午後半休') && "
      "(document.querySelector('button[name=save]').click(), true)"));
  ASSERT_TRUE(Arrived("/day"));
  EXPECT_TRUE(browser_->Holds(
      ElementWith("ul.entries li", {"佐藤", "午後半休"}) + " && !" +
      ElementWith("ul.entries li", {"佐藤", "年休"})));
  EXPECT_EQ(Count(day.list + "佐藤年休"), 0);
  EXPECT_EQ(Count(day.list + "佐藤午後半休"), 1);

  // Deleted: edit link, 削除…, the confirmation, 削除する.
  ASSERT_TRUE(browser_->Holds(
      ElementWith("ul.entries a.edit", {"佐藤", "午後半休"}) +
      ".click() === undefined"));
  ASSERT_TRUE(Arrived("/edit"));
  ASSERT_TRUE(browser_->Holds(
      "(document.querySelector('a[href^=\"/delete\"]').click(), true)"));
  ASSERT_TRUE(Arrived("/delete"));
  EXPECT_TRUE(browser_->Holds(
      "document.querySelector('form.entry').innerText.includes('佐藤午後半休')"));
  EXPECT_EQ(Count(day.list + "佐藤午後半休"), 1);  // not before the press
  ASSERT_TRUE(browser_->Holds(
      "(document.querySelector('button.delete').click(), true)"));
  ASSERT_TRUE(Arrived("/day"));
  EXPECT_TRUE(browser_->Holds(
      "!" + ElementWith("ul.entries li", {"佐藤"}) + " && " +
      ElementWith("ul.entries li", {"山田", "出張"})));
  EXPECT_EQ(Count(day.list + "佐藤午後半休"), 0);
  EXPECT_EQ(Count(day.list + "山田出張"), 1);
  EXPECT_TRUE(desktop.Do("wait-for day " + day.list + "山田出張"));

  // Newest first: the delete, the change, the desktop's add, the add.
  const std::vector<ChangeRecord> history = History();
  ASSERT_EQ(history.size(), 4u);
  const std::string added = EncodeCp932(day.list + "佐藤年休");
  const std::string changed = EncodeCp932(day.list + "佐藤午後半休");
  const struct {
    LineList added, removed;
  } web[] = {{{}, {changed}}, {{changed}, {added}}, {}, {{added}, {}}};
  for (std::size_t i : {0u, 1u, 3u}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(history[i].member, "佐藤");
    EXPECT_EQ(history[i].road, "web");
    EXPECT_EQ(history[i].address, "127.0.0.1");
    EXPECT_EQ(history[i].added, web[i].added);
    EXPECT_EQ(history[i].removed, web[i].removed);
  }
  EXPECT_EQ(history[2].member, "山田");
  EXPECT_NE(history[2].road, "web");
  EXPECT_TRUE(desktop.Do("quit"));
}

// A comma is refused on the form itself, in Japanese, with what was typed
// kept; nothing reaches the list or the journal; the form still works once
// the text is mended.
TEST_F(WebBrowserSystemTest, AFormErrorIsShownAndAppliesNothing) {
  SignIn("佐藤");
  const Day day = DaysAhead(2);
  const std::string before = ReadBytes(shared_ / "velta.lst");
  ASSERT_TRUE(browser_->Navigate(base_ + "/add?date=" + day.iso));
  ASSERT_TRUE(browser_->Holds(
      "(document.getElementById('text').value = '会議,午後') && "
      "(document.querySelector('button[name=save]').click(), true)"));
  ASSERT_TRUE(Arrived("/entries"));
  EXPECT_EQ(browser_->Text("document.querySelector('p.error').innerText"),
            "予定に「,」は使えません。");
  EXPECT_TRUE(browser_->Holds(
      "document.getElementById('text').value === '会議,午後' && "
      "document.getElementById('date').value === " + Js(day.iso)));
  EXPECT_EQ(ReadBytes(shared_ / "velta.lst"), before);
  EXPECT_TRUE(History().empty());

  ASSERT_TRUE(browser_->Holds(
      "(document.getElementById('text').value = '会議 午後') && "
      "(document.querySelector('button[name=save]').click(), true)"));
  ASSERT_TRUE(Arrived("/day"));
  EXPECT_EQ(Count(day.list + "佐藤会議 午後"), 1);
}

// What a member types on a form stays while someone else's change is
// published: the page's self-update must not load the form again.
TEST_F(WebBrowserSystemTest, TypingOnAFormSurvivesAPublish) {
  TestClientProcess desktop(shared_.path(), port_, "山田");
  ASSERT_TRUE(desktop.Do("wait-login"));
  SignIn("佐藤");
  const Day day = DaysAhead(2);
  ASSERT_TRUE(browser_->Navigate(base_ + "/add?date=" + day.iso));
  ASSERT_TRUE(browser_->Holds(
      "(document.getElementById('text').value = '打ち合わせ') && "
      "(window.veltaMark = 1) === 1"));
  ASSERT_TRUE(desktop.Do("goto " + day.year + " " + day.month_day));
  ASSERT_TRUE(desktop.Do("add " + day.month_day + " 山田 出張"));
  ASSERT_TRUE(desktop.Do("wait-for day " + day.list + "山田出張"));
  // A page that updates itself does so within moments of a publish; give
  // it three seconds to (wrongly) do so.
  EXPECT_FALSE(browser_->WaitUntil(
      "document.getElementById('text').value !== '打ち合わせ'", 3000))
      << "the text is now \""
      << browser_->Text("document.getElementById('text').value").value_or("?")
      << "\"";
  EXPECT_TRUE(desktop.Do("quit"));
}

// A member moves through the pages as a phone's browser keeps them, in its
// back/forward cache: the page open at the end still loads and follows a
// publish. (A page left behind that keeps its live stream open holds one
// of the browser's six connections to the server.)
TEST_F(WebBrowserSystemTest, AfterAWalkThroughThePagesTheOpenOneStillFollows) {
  TestClientProcess desktop(shared_.path(), port_, "山田");
  ASSERT_TRUE(desktop.Do("wait-login"));
  SignIn("佐藤");  // the sign-in page, then the month
  const Day day = DaysAhead(2), next = DaysAhead(3);
  for (const std::string& page : std::vector<std::string>{
           "/week", "/day?date=" + day.iso, "/day?date=" + next.iso, "/changes",
        "/week", "/day?date=" + day.iso}) {
    ASSERT_TRUE(browser_->Navigate(base_ + page)) << page;
  }
  ASSERT_TRUE(browser_->Holds("(window.veltaMark = 1) === 1"));
  ASSERT_TRUE(desktop.Do("goto " + day.year + " " + day.month_day));
  ASSERT_TRUE(desktop.Do("add " + day.month_day + " 山田 出張"));
  EXPECT_TRUE(browser_->WaitUntil(
      ElementWith("ul.entries li", {"山田", "出張"}) +
          " && window.veltaMark === 1",
      15000));
  EXPECT_TRUE(desktop.Do("quit"));
}

// The sign-in page, the add form, the form with its error and the team
// week, at a phone's and a desktop's width.
TEST_F(WebBrowserSystemTest, FormsAndTheWeekFitAPhoneAndADesktop) {
  ASSERT_TRUE(browser_->Open(base_ + "/login"));
  for (int width : {kPhoneWidth, kDesktopWidth}) LookAt("login", width);
  EXPECT_TRUE(browser_->Holds(
      "document.querySelector('form.signin').innerText.includes('合言葉') && "
      "document.querySelector('p.plain').innerText.includes('暗号化')"));

  SignIn("佐藤");
  ASSERT_TRUE(browser_->Navigate(base_ + "/add?date=" + DaysAhead(1).iso));
  for (int width : {kPhoneWidth, kDesktopWidth}) LookAt("add", width);
  // Six presets and 追加 on the phone, each big enough for a thumb.
  ASSERT_TRUE(browser_->Emulate(kPhoneWidth, kPhoneHeight, true));
  EXPECT_TRUE(browser_->Holds(
      "[...document.querySelectorAll('.presets button, .actions button')]"
      ".every(b => b.getBoundingClientRect().height >= 36) && "
      "document.querySelectorAll('.presets button').length === 6"));

  ASSERT_TRUE(browser_->Holds(
      "(document.getElementById('text').value = 'A,B') && "
      "(document.querySelector('button[name=save]').click(), true)"));
  ASSERT_TRUE(Arrived("/entries"));
  for (int width : {kPhoneWidth, kDesktopWidth}) LookAt("add-error", width);

  ASSERT_TRUE(browser_->Navigate(base_ + "/week"));
  for (int width : {kPhoneWidth, kDesktopWidth}) LookAt("week", width);
  // On the phone the week is a card per day, each with its ＋.
  ASSERT_TRUE(browser_->Emulate(kPhoneWidth, kPhoneHeight, true));
  EXPECT_TRUE(browser_->Holds(
      "document.querySelectorAll('.wday').length === 7 && "
      "[...document.querySelectorAll('.wday')].every(d => "
      "getComputedStyle(d).display === 'block') && "
      "getComputedStyle(document.querySelector('.week .names')).display === "
      "'none' && document.querySelectorAll('.wday a.add').length === 7"));
}

}  // namespace
}  // namespace velta
