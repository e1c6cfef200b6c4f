/*
 * Drives RouteWrite through a fixture holding a snapshot of two entries and two members,
 * credentials with a hashed passphrase, sessions and a sign-in limiter, all shared across the
 * calls of one test. Run fills in a default host and address and builds a fresh WriteContext on
 * each call, so a test can move now_ or clear the passphrase between calls. SignIn creates a
 * session directly instead of going through the route. The tests check status codes, that refused
 * requests carry no write, the exact ListChange built, and the answers that after gives for
 * applied and failed results.
 */
#include "server/http/web_write_routes.h"

#include <gtest/gtest.h>

#include "schedule/cp932.h"
#include "server/http/web_calendar.h"
#include "server/http/web_entry_rules.h"
#include "trust/passphrase.h"

namespace velta::http {
namespace {

constexpr char kPassphrase[] = "office-secret-1";

// Tests write text in UTF-8 and convert it here into the CP932 bytes the list holds, so expected
// lines compare byte for byte.
std::string Cp932(const std::string& utf8) {
  Cp932Converter converter;
  return converter.FromUtf8(utf8);
}

class WriteRoutesTest : public ::testing::Test {
 protected:
  WriteRoutesTest() {
    credentials_ = WebCredentials{};
    // A non-empty hash makes every test writable unless a test clears it.
    credentials_->passphrase_hash = HashPassphrase(kPassphrase);
    snapshot_ = BuildSnapshot({Cp932("12,24,佐藤年休"), Cp932("12,25,鈴木会議")},
                              {Cp932("佐藤"), Cp932("鈴木")}, now_, "s1");
  }
  WriteOutcome Run(WriteRequest request) {
    // The defaults keep the Origin check and the limiter's per-address count predictable.
    if (request.host.empty()) request.host = "velta.example:8080";
    if (request.address.empty()) request.address = "10.0.0.5";
    // encrypted keeps its default of false, so no cookie carries Secure. The context holds
    // references to the fixture's members, so changes a test makes to now_ or credentials_ take
    // effect in the next Run.
    WriteContext context{*snapshot_, today_,     now_,
                         sessions_,  limiter_,   credentials_};
    return RouteWrite(request, context);
  }
  // A signed-in session: its cookie and token.
  std::pair<std::string, std::string> SignIn(const std::string& member) {
    // Returns the token and its CSRF value, the pair that Api places in the cookie and the header.
    const std::string token = sessions_.Create(member, now_);
    return {token, sessions_.Find(token, now_)->csrf};
  }
  WriteRequest Api(const std::string& method, const std::string& path,
                   const std::string& body,
                   const std::pair<std::string, std::string>& session) {
    // An empty pair leaves both the session token and the CSRF header empty.
    WriteRequest request;
    request.method = method;
    request.path = path;
    request.body = body;
    request.session_token = session.first;
    request.csrf_header = session.second;
    return request;
  }

  std::time_t now_ = 1765602000;  // 2025-12-13
  // Sessions are checked against now_, while entry dates and the window follow today_.
  CivilDate today_{2025, 12, 13};
  std::optional<WebCredentials> credentials_;
  std::shared_ptr<const WebSnapshot> snapshot_;
  WebSessions sessions_;
  SignInLimiter limiter_;
};

TEST_F(WriteRoutesTest, SignInGivesAStrictCookieAndIsSlowedAfterFailures) {
  WriteRequest request;
  request.method = "POST";
  request.path = "/api/session";
  request.body = R"({"member":"佐藤","passphrase":"wrong"})";
  // Each of kMaxFailures wrong attempts from one address gets 401. The next attempt, even with the
  // right passphrase, gets 429.
  for (int i = 0; i < SignInLimiter::kMaxFailures; ++i) {
    EXPECT_EQ(Run(request).response.status, 401) << i;
  }
  request.body = std::string(R"({"member":"佐藤","passphrase":")") +
                 kPassphrase + "\"}";
  const WriteOutcome slowed = Run(request);
  EXPECT_EQ(slowed.response.status, 429);
  EXPECT_NE(slowed.response.body.find("秒待って"), std::string::npos);

  request.address = "10.0.0.6";  // another machine is not held up
  const WriteOutcome signed_in = Run(request);
  ASSERT_EQ(signed_in.response.status, 200) << signed_in.response.body;
  ASSERT_EQ(signed_in.response.set_cookies.size(), 2u);
  const std::string& cookie = signed_in.response.set_cookies[0];
  EXPECT_TRUE(cookie.starts_with("velta_session="));
  // 2592000 seconds is 30 days, the session lifetime this test expects.
  for (const char* part : {"HttpOnly", "SameSite=Strict", "Max-Age=2592000"}) {
    EXPECT_NE(cookie.find(part), std::string::npos) << part;
  }
  EXPECT_NE(signed_in.response.body.find("\"csrf\""), std::string::npos);

  // A name that is not a member never signs in, whatever the secret.
  request.address = "10.0.0.7";
  // A fresh address keeps the limiter from answering first, so the 401 comes from the unknown
  // name.
  request.body = std::string(R"({"member":"他人","passphrase":")") +
                 kPassphrase + "\"}";
  EXPECT_EQ(Run(request).response.status, 401);
}

TEST_F(WriteRoutesTest, EveryRefusedWriteAppliesNothing) {
  const auto session = SignIn("佐藤");
  const std::string add = R"({"date":"2025-12-26","text":"出張"})";
  struct Case {
    const char* name;
    WriteRequest request;
    int status;
  };
  WriteRequest no_session = Api("POST", "/api/entries", add, {"", ""});
  // ab12 names no session, so SessionOf finds none and Gate answers 401.
  WriteRequest unknown = Api("POST", "/api/entries", add, {"ab12", "x"});
  WriteRequest no_token = Api("POST", "/api/entries", add, {session.first, ""});
  WriteRequest wrong_token =
      Api("POST", "/api/entries", add, {session.first, std::string(64, 'a')});
  WriteRequest other_site = Api("POST", "/api/entries", add, session);
  other_site.origin = "http://evil.example";
  // Built now, but run only after now_ has moved past kSessionSeconds.
  WriteRequest expired = Api("POST", "/api/entries", add, session);
  const Case kCases[] = {
      {"no-session", no_session, 401},
      {"unknown-cookie", unknown, 401},
      {"no-csrf-token", no_token, 403},
      {"wrong-csrf-token", wrong_token, 403},
      {"other-origin", other_site, 403},
      {"not-json", Api("POST", "/api/entries", "date=x", session), 400},
      {"unknown-id", Api("DELETE", "/api/entries/6162", "", session), 404},
  };
  for (const Case& c : kCases) {
    const WriteOutcome outcome = Run(c.request);
    EXPECT_EQ(outcome.response.status, c.status) << c.name;
    // Each refused request must leave write empty, so nothing is handed on to be applied.
    EXPECT_FALSE(outcome.write) << c.name;
  }
  // The same session a month later: expired.
  now_ += kSessionSeconds + 1;
  // Find at the moved now_ no longer returns the session, which gives 401. now_ is then put back
  // so the next call has a live session.
  EXPECT_EQ(Run(expired).response.status, 401);
  now_ -= kSessionSeconds + 1;
  // Without a passphrase nothing is written, even with a session.
  credentials_->passphrase_hash.clear();
  // With the hash cleared, Gate's first check refuses with 403 before the session is looked at.
  const WriteOutcome read_only =
      Run(Api("POST", "/api/entries", add, SignIn("佐藤")));
  EXPECT_EQ(read_only.response.status, 403);
  EXPECT_FALSE(read_only.write);
}

TEST_F(WriteRoutesTest, BadEntriesGetAJapaneseReason) {
  const auto session = SignIn("佐藤");
  struct Case {
    const char* name;
    const char* body;
    const char* reason;
  } const kCases[] = {
      {"empty-text", R"({"date":"2025-12-26","text":""})", "予定を入れて"},
      {"comma", R"({"date":"2025-12-26","text":"会議,打合せ"})", "「,」"},
      {"line-end", R"({"date":"2025-12-26","text":"a\nb"})", "改行"},
      {"impossible-date", R"({"date":"2026-02-30","text":"x"})", "日付が正しく"},
      {"outside-window", R"({"date":"2027-12-01","text":"x"})", "範囲"},
      {"before-window", R"({"date":"2025-10-31","text":"x"})", "範囲"},
      {"not-a-member", R"({"date":"2025-12-26","text":"x","member":"他人"})",
       "user.dat のメンバーではありません"},
      {"not-shift-jis", R"({"date":"2025-12-26","text":"😀"})", "Shift-JIS"},
  };
  for (const Case& c : kCases) {
    const WriteOutcome outcome = Run(Api("POST", "/api/entries", c.body, session));
    EXPECT_EQ(outcome.response.status, 400) << c.name;
    // Each reason is a fragment of CheckEntry's Japanese message, searched for in the JSON error
    // body.
    EXPECT_NE(outcome.response.body.find(c.reason), std::string::npos)
        << c.name << ": " << outcome.response.body;
    EXPECT_FALSE(outcome.write) << c.name;
  }
  // One character over kMaxEntryCharacters is refused. 'x' encodes to a single byte in both UTF-8
  // and CP932.
  const std::string long_text(kMaxEntryCharacters + 1, 'x');
  EXPECT_EQ(Run(Api("POST", "/api/entries",
                    R"({"date":"2025-12-26","text":")" + long_text + "\"}",
                    session))
                .response.status,
            400);
}

TEST_F(WriteRoutesTest, AddChangeAndDeleteBecomeChangesOfTheSignedInMember) {
  const auto session = SignIn("鈴木");
  // No member field is sent, so the add takes the signed-in 鈴木. The date lies within the window
  // and is stored as month 1, day 5.
  const WriteOutcome add = Run(Api(
      "POST", "/api/entries", R"({"date":"2026-01-05","text":"午前半休"})",
      session));
  ASSERT_TRUE(add.write);
  EXPECT_EQ(add.write->change, ListChange::Add(Cp932("1,5,鈴木午前半休")));
  EXPECT_EQ(add.write->change.road, "web");
  EXPECT_EQ(add.write->member, "鈴木");
  EXPECT_EQ(add.write->address, "10.0.0.5");
  EXPECT_EQ(add.after({true, ""}).status, 201);
  EXPECT_EQ(add.after({false, "ディスクがいっぱいです"}).status, 503);

  const std::string id = EntryId(Cp932("12,24,佐藤年休"));
  // The PUT sends only text, so the date and member come from 佐藤's stored line. The change is a
  // Remove of the old line followed by an Add on the same day, while the journal member stays 鈴木.
  const WriteOutcome change = Run(Api("PUT", "/api/entries/" + id,
                                      R"({"text":"午後半休"})", session));
  ASSERT_TRUE(change.write);
  EXPECT_EQ(change.write->change.steps,
            (std::vector<ChangeStep>{
                ListChange::Remove(Cp932("12,24,佐藤年休")).steps[0],
                ListChange::Add(Cp932("12,24,佐藤午後半休")).steps[0]}));
  EXPECT_EQ(change.write->member, "鈴木");  // who changed it

  const WriteOutcome remove =
      Run(Api("DELETE", "/api/entries/" + id, "", session));
  ASSERT_TRUE(remove.write);
  EXPECT_EQ(remove.write->change, ListChange::Remove(Cp932("12,24,佐藤年休")));
  EXPECT_EQ(remove.after({true, ""}).status, 204);
}

TEST_F(WriteRoutesTest, FormsWorkWithoutScriptAndEscapeWhatTheyShow) {
  const auto session = SignIn("佐藤");
  WriteRequest form;
  form.method = "POST";
  form.path = "/entries";
  form.session_token = session.first;
  form.form = {{"csrf", session.second},
               {"date", "2025-12-26"},
               {"member", "佐藤"},
               {"text", "<script>x</script>,"}};
  // The comma makes CheckEntry refuse the entry, and the redrawn form must show the script tag
  // escaped.
  const WriteOutcome refused = Run(form);
  EXPECT_EQ(refused.response.status, 400);
  EXPECT_NE(refused.response.body.find("&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(refused.response.body.find("<script>x"), std::string::npos);

  // A preset pressed without a script adds its word and saves nothing.
  form.form["text"] = "明日";
  form.form["preset"] = "年休";
  // With no save field, the preset word is appended to the text and no write is produced.
  const WriteOutcome preset = Run(form);
  EXPECT_FALSE(preset.write);
  EXPECT_NE(preset.response.body.find("value=\"明日年休\""), std::string::npos);

  form.form.erase("preset");
  // Without the preset the same fields save, and an applied result redirects to the day page for
  // the submitted date.
  const WriteOutcome saved = Run(form);
  ASSERT_TRUE(saved.write);
  const WebResponse answer = saved.after({true, ""});
  EXPECT_EQ(answer.status, 303);
  EXPECT_EQ(answer.location, "/day?date=2025-12-26");

  // Signing in never sends the browser to another site.
  WriteRequest login;
  login.method = "POST";
  login.path = "/login";
  login.form = {{"member", "佐藤"}, {"passphrase", kPassphrase},
                {"next", "//evil.example/"}};
  // "//evil.example/" is scheme-relative, so SafeNext turns it into "/".
  const WriteOutcome signed_in = Run(login);
  EXPECT_EQ(signed_in.response.status, 303);
  EXPECT_EQ(signed_in.response.location, "/");
  // The add form without a session leads to the sign-in page.
  WriteRequest add_form;
  add_form.method = "GET";
  add_form.path = "/add";
  add_form.query = {{"date", "2025-12-26"}};
  // GET /add without a session redirects to the sign-in page, with the requested page carried in
  // next.
  const WriteOutcome to_login = Run(add_form);
  EXPECT_EQ(to_login.response.status, 303);
  EXPECT_TRUE(to_login.response.location.starts_with("/login?next="));
}

}  // namespace
}  // namespace velta::http
