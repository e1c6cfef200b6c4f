/*
 * Turns sign-in, sign-out, HTML form and JSON requests into either a finished response or a
 * pending list change. RouteWrite picks FormRoute or ApiRoute by path and method. Both routes find
 * the caller's session through SessionOf and pass every write through Gate, which checks, in
 * order, that writing is enabled, the Origin, the session and the CSRF token. Existing entries are
 * located by id in the shared snapshot with FindEntry. Nothing is applied here: a write leaves as
 * a WebWrite on road "web", together with an `after` callback that builds the final answer once
 * the caller reports the result. SignIn uses the limiter and sessions held in WriteContext.
 */
#include "server/http/web_write_routes.h"

#include <nlohmann/json.hpp>

#include "schedule/change_history.h"
#include "schedule/cp932.h"
#include "server/http/html_text.h"
#include "server/http/page_layout.h"
#include "server/http/web_calendar.h"
#include "server/http/web_entry_rules.h"
#include "server/http/web_forms.h"

namespace velta::http {

namespace {

using Json = nlohmann::json;

constexpr char kHtml[] = "text/html; charset=utf-8";
constexpr char kJson[] = "application/json; charset=utf-8";
constexpr char kNotWritable[] =
    "このページからの書き込みは有効になっていません（管理者が veltactl "
    "web-passphrase で合言葉を設定すると使えます）。";
constexpr char kBadOrigin[] =
    "ほかのサイトからの書き込みは受け付けません。";
constexpr char kBadCsrf[] =
    "フォームの有効期限が切れました。ページを開き直してください。";
constexpr char kEntryGone[] =
    "その予定は見つかりません（ほかの人が変更したか、削除したのかもしれません）。";

WebResponse Page(int status, std::string body) {
  WebResponse response;
  response.status = status;
  response.content_type = kHtml;
  response.body = std::move(body);
  return response;
}

// A 303 makes the browser follow with GET, so reloading after a form POST does not send the form
// again.
WebResponse Redirect(std::string location) {
  WebResponse response;
  response.status = 303;
  response.location = std::move(location);
  return response;
}

WebResponse JsonAnswer(int status, const Json& value) {
  WebResponse response;
  response.status = status;
  response.content_type = kJson;
  response.body = value.dump();
  return response;
}

// Every JSON failure has the same shape, an object with a single "error" string.
WebResponse JsonError(int status, const std::string& message) {
  return JsonAnswer(status, Json{{"error", message}});
}

// An absent field reads as empty, so callers treat missing and blank fields the same way.
std::string Field(const std::map<std::string, std::string>& fields,
                  const std::string& name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

// Only a path of this server: never another site, never "//host".
std::string SafeNext(const std::string& next) {
  // "/day?date=x" passes unchanged. An empty value, "day", "//evil.example/" (a scheme-relative
  // URL) and anything containing a backslash, CR or LF all fall back to "/".
  if (next.size() < 1 || next[0] != '/' || (next.size() > 1 && next[1] == '/') ||
      next.find_first_of("\\\r\n") != std::string::npos) {
    return "/";
  }
  return next;
}

// An empty token with max_age 0 is how /logout and DELETE /api/session clear the cookie. HttpOnly
// hides the cookie from page scripts, and Secure is added only when the request was served over
// TLS.
std::string SessionCookie(const std::string& token, long max_age,
                          bool encrypted) {
  std::string cookie = std::string(kSessionCookie) + "=" + token +
                       "; Path=/; Max-Age=" + std::to_string(max_age) +
                       "; HttpOnly; SameSite=Strict";
  if (encrypted) cookie += "; Secure";
  return cookie;
}

// The entry an id names in the snapshot, and its date in the window.
struct FoundEntry {
  // Points into context.snapshot.entries, so a FoundEntry is valid only while that snapshot lives.
  const WebEntry* entry = nullptr;
  // The list line decoded from the id by LineOfEntryId. It is used as the Remove target.
  std::string line;
  std::string date;
};
// The id must decode to a line and also be present in the snapshot. An entry whose month and day
// have no date in the window also counts as not found. Callers answer 404 or 409 for any of these
// cases.
std::optional<FoundEntry> FindEntry(const std::string& id,
                                    const WriteContext& context) {
  const std::optional<std::string> line = LineOfEntryId(id);
  if (!line) return std::nullopt;
  for (const WebEntry& entry : context.snapshot.entries) {
    if (entry.id != id) continue;
    const std::optional<CivilDate> date =
        EntryDate(entry.month, entry.day, context.today);
    if (!date) return std::nullopt;
    return FoundEntry{&entry, *line, IsoDate(*date)};
  }
  return std::nullopt;
}

std::string MemberOf(const WebEntry& entry, const WebSnapshot& snapshot) {
  // A member of -1 means the line matched no member name, and it comes out as an empty member.
  return entry.member >= 0 ? snapshot.members[entry.member] : std::string();
}

ListChange WebChange(ListChange change) {
  // Add, change and delete all pass through here (Replace included), so every change built in this
  // file has road "web".
  change.road = "web";
  return change;
}

// An edit is a single change of two steps: removing the old line, then adding the new one. The
// steps are the first step each of Remove and Add.
ListChange Replace(const std::string& old_line, const std::string& new_line) {
  ListChange change;
  change.steps.push_back(ListChange::Remove(old_line).steps.front());
  change.steps.push_back(ListChange::Add(new_line).steps.front());
  return WebChange(std::move(change));
}

// Why a write is refused before anything else is looked at: the web side
// does not write, another site sent it, or it carries no valid session
// and token. Empty when it may go on; `status` is set otherwise.
std::string Gate(const WriteRequest& request, WriteContext& context,
                 const std::optional<WebSessions::Session>& session,
                 const std::string& csrf, int& status) {
  // The checks run in a fixed order, so a request that fails several of them gets the first
  // reason: not writable 403, foreign Origin 403, no session 401, bad token 403. FormRoute relies
  // on 401 meaning only a missing session.
  if (!WebWritable(context.credentials)) {
    status = 403;
    return kNotWritable;
  }
  if (!request.origin.empty() && request.origin != "http://" + request.host &&
      request.origin != "https://" + request.host) {
    status = 403;
    return kBadOrigin;
  }
  if (!session) {
    status = 401;
    return "ログインしてください。";
  }
  // An empty token is refused before SameToken compares it with the session's token.
  if (csrf.empty() || !WebSessions::SameToken(csrf, session->csrf)) {
    status = 403;
    return kBadCsrf;
  }
  return "";
}

// ---- Sign-in -------------------------------------------------------------

struct SignInAttempt {
  // The token stays empty on every failure, and both routes use that to tell failure from success.
  // On failure, status and error carry the answer.
  int status = 200;
  std::string error;
  std::string token;
  std::string csrf;
};

SignInAttempt SignIn(const WriteRequest& request, WriteContext& context,
                     const std::string& member, const std::string& secret) {
  SignInAttempt attempt;
  if (!WebWritable(context.credentials)) {
    attempt.status = 403;
    attempt.error = kNotWritable;
    return attempt;
  }
  if (!request.origin.empty() && request.origin != "http://" + request.host &&
      request.origin != "https://" + request.host) {
    attempt.status = 403;
    attempt.error = kBadOrigin;
    return attempt;
  }
  int wait = 0;
  // The limiter is asked before the password check. An address that is being held back therefore
  // gets 429 even with the right passphrase, and `wait` holds the seconds the limiter reports.
  if (!context.limiter.Allow(request.address, context.now, &wait)) {
    attempt.status = 429;
    attempt.error = "ログインの失敗が続いたため、" + std::to_string(wait) +
                    " 秒待ってからもう一度お試しください。";
    return attempt;
  }
  // A name that is not in the snapshot's members is refused without calling CheckSignIn, but it
  // still counts as a failure for that address.
  const bool member_known =
      std::find(context.snapshot.members.begin(),
                context.snapshot.members.end(),
                member) != context.snapshot.members.end();
  if (!member_known || !CheckSignIn(*context.credentials, member, secret)) {
    context.limiter.Failed(request.address, context.now);
    attempt.status = 401;
    attempt.error = member_known ? "合言葉またはパスワードが違います。"
                                 : "名前を user.dat のメンバーから選んでください。";
    return attempt;
  }
  context.limiter.Succeeded(request.address);
  attempt.token = context.sessions.Create(member, context.now);
  // The CSRF token is read back through Find right after Create. If Find returns nothing, the
  // token is set while csrf stays empty.
  if (std::optional<WebSessions::Session> session =
          context.sessions.Find(attempt.token, context.now)) {
    attempt.csrf = session->csrf;
  }
  return attempt;
}

std::vector<std::string> SignedInCookies(const std::string& token,
                                         const std::string& member,
                                         bool encrypted) {
  // The member cookie lasts 31536000 seconds (a year) and has no HttpOnly. It comes back as
  // remembered_member, which prefills the sign-in form.
  return {SessionCookie(token, kSessionSeconds, encrypted),
          std::string(kMemberCookie) + "=" + QueryEncoded(member) +
              "; Path=/; Max-Age=31536000; SameSite=Strict" +
              (encrypted ? "; Secure" : "")};
}

// handled is true and no write is set, so the response is final.
WriteOutcome Handled(WebResponse response) {
  WriteOutcome outcome;
  outcome.handled = true;
  outcome.response = std::move(response);
  return outcome;
}

// ---- The forms ------------------------------------------------------------

WriteOutcome FormRoute(const WriteRequest& request, WriteContext& context) {
  const std::optional<WebSessions::Session> session =
      SessionOf(request, context);
  const WebSnapshot& snapshot = context.snapshot;
  const std::string& path = request.path;

  // RouteWrite passes /login here only as GET (HEAD is turned into GET) or as POST, so every
  // non-GET request below this point is a POST.
  if (path == "/login") {
    if (!WebWritable(context.credentials)) {
      return Handled(Page(403, MessagePage(snapshot, "ログイン", kNotWritable,
                                           "/", "今月の予定へ")));
    }
    SignInView view;
    view.member = request.remembered_member;
    view.encrypted = context.encrypted;
    if (request.method == "GET") {
      view.next = SafeNext(Field(request.query, "next"));
      return Handled(Page(200, SignInPage(snapshot, view)));
    }
    // A POST replaces the remembered name with the submitted one, so a failed attempt shows the
    // name that was typed.
    view.member = Field(request.form, "member");
    view.next = SafeNext(Field(request.form, "next"));
    SignInAttempt attempt = SignIn(request, context, view.member,
                                   Field(request.form, "passphrase"));
    // On failure the form is redrawn with the attempt's status (403, 429 or 401) and its error. On
    // success the browser is sent to the checked next, with both cookies.
    if (attempt.token.empty()) {
      view.error = attempt.error;
      return Handled(Page(attempt.status, SignInPage(snapshot, view)));
    }
    WebResponse response = Redirect(view.next);
    response.set_cookies =
        SignedInCookies(attempt.token, view.member, context.encrypted);
    return Handled(std::move(response));
  }
  if (path == "/logout") {
    // The server-side session ends only when the form's csrf matches. The browser's cookie is
    // cleared and the browser is sent to / in every case.
    if (session && WebSessions::SameToken(Field(request.form, "csrf"),
                                          session->csrf)) {
      context.sessions.End(request.session_token);
    }
    WebResponse response = Redirect("/");
    response.set_cookies = {SessionCookie("", 0, context.encrypted)};
    return Handled(std::move(response));
  }

  // The only GETs left are /add, /edit and /delete.
  if (request.method == "GET") {
    if (!WebWritable(context.credentials)) {
      return Handled(Page(403, MessagePage(snapshot, "予定入力", kNotWritable,
                                           "/", "今月の予定へ")));
    }
    if (!session) {
      // The path and its query, in the map's key order, are re-encoded into next. For example,
      // /add with date=2025-12-26 comes back after sign-in as /add?date=2025-12-26.
      std::string target = path;
      if (!request.query.empty()) {
        target += "?";
        for (const auto& [key, value] : request.query) {
          if (target.back() != '?') target += "&";
          target += QueryEncoded(key) + "=" + QueryEncoded(value);
        }
      }
      return Handled(Redirect("/login?next=" + QueryEncoded(target)));
    }
    EntryFormView view;
    view.csrf = session->csrf;
    view.signed_in = session->member;
    if (path == "/add") {
      view.date = Field(request.query, "date");
      // A missing or unparsable date defaults to today.
      if (!ParseIsoDate(view.date)) view.date = IsoDate(context.today);
      view.member = session->member;
      return Handled(Page(200, EntryFormPage(snapshot, view)));
    }
    const std::optional<FoundEntry> found =
        FindEntry(Field(request.query, "id"), context);
    if (!found) {
      return Handled(Page(404, MessagePage(snapshot, "予定の修正", kEntryGone,
                                           "/", "今月の予定へ")));
    }
    view.id = found->entry->id;
    view.date = found->date;
    view.member = MemberOf(*found->entry, snapshot);
    // An entry with a member shows the text after the name. An entry without one shows its whole
    // entry.
    view.text = found->entry->member >= 0 ? found->entry->text
                                          : found->entry->entry;
    // Any path here other than /edit is /delete, which shows the confirmation page.
    return Handled(Page(200, path == "/edit"
                                 ? EntryFormPage(snapshot, view)
                                 : DeleteConfirmPage(snapshot, view)));
  }

  // POST /entries, /entries/change, /entries/delete.
  int status = 200;
  const std::string refused =
      Gate(request, context, session, Field(request.form, "csrf"), status);
  // A 401 means no valid session, and it is answered with a redirect to sign in rather than an
  // error page. next is fixed to "/".
  if (status == 401) {
    return Handled(Redirect("/login?next=/"));
  }
  if (!refused.empty()) {
    return Handled(Page(status, MessagePage(snapshot, "予定入力", refused, "/",
                                            "今月の予定へ")));
  }
  EntryFormView view;
  // session is set here, because Gate returns empty only when a session exists.
  view.csrf = session->csrf;
  view.signed_in = session->member;
  view.id = Field(request.form, "id");
  view.date = Field(request.form, "date");
  view.member = Field(request.form, "member");
  view.text = Field(request.form, "text");
  std::optional<FoundEntry> found;
  // /entries/change and /entries/delete need the entry to still be in the snapshot. A missing
  // entry is answered 409 here, where the GET pages answer 404.
  if (path != "/entries") {
    found = FindEntry(view.id, context);
    if (!found) {
      return Handled(Page(409, MessagePage(snapshot, "予定の修正", kEntryGone,
                                           "/", "今月の予定へ")));
    }
  }
  WriteOutcome outcome;
  outcome.handled = true;
  ListChange change;
  // The day the browser is sent to after saving. It is the submitted date, except for a delete,
  // which uses the entry's date from the snapshot.
  std::string day = view.date;
  if (path == "/entries/delete") {
    change = WebChange(ListChange::Remove(found->line));
    day = found->date;
  } else {
    const std::string preset = Field(request.form, "preset");
    // When save is present, the preset is ignored and the entry is checked and saved.
    if (!preset.empty() && Field(request.form, "save").empty()) {
      // A preset pressed without a script: its word joins the text.
      view.text += preset;
      return Handled(Page(200, EntryFormPage(snapshot, view)));
    }
    // CheckEntry checks date, member and text together and yields the list line. Its error redraws
    // the form with 400.
    const CheckedEntry checked = CheckEntry(
        {view.date, view.member, view.text}, snapshot, context.today);
    if (!checked.error.empty()) {
      view.error = checked.error;
      return Handled(Page(400, EntryFormPage(snapshot, view)));
    }
    // found is set here only for /entries/change, which becomes a Replace. /entries becomes an
    // Add.
    change = found ? Replace(found->line, checked.line)
                   : WebChange(ListChange::Add(checked.line));
  }
  // The member recorded with the write is the signed-in one, not the member field of the entry.
  outcome.write = WebWrite{std::move(change), session->member,
                           request.address};
  // The callback keeps a pointer to the snapshot in order to redraw the form after a failed write,
  // so the snapshot must outlive the callback.
  const WebSnapshot* shown = &snapshot;
  // mutable lets the copied view take the error text. A success redirects to the day page for
  // `day`, and a failure redraws the form with 503 and the reason.
  outcome.after = [view, day, shown](const WebWriteResult& result) mutable {
    if (result.applied) return Redirect("/day?date=" + QueryEncoded(day));
    view.error = "保存できませんでした（" + result.error + "）";
    return Page(503, EntryFormPage(*shown, view));
  };
  return outcome;
}

// ---- The JSON interface ----------------------------------------------------

Json EntryJson(const WebEntry& entry, const WebSnapshot& snapshot,
               const CivilDate& date) {
  // Uses the same text rule as the edit form: after the name for member entries, the whole entry
  // otherwise.
  return Json{{"id", entry.id},
              {"date", IsoDate(date)},
              {"member", MemberOf(entry, snapshot)},
              {"text", entry.member >= 0 ? entry.text : entry.entry}};
}

WriteOutcome ApiRoute(const WriteRequest& request, WriteContext& context) {
  const WebSnapshot& snapshot = context.snapshot;
  const std::optional<WebSessions::Session> session =
      SessionOf(request, context);
  if (request.path == "/api/session") {
    if (request.method == "DELETE") {
      // The check uses the X-CSRF-Token header. As with /logout, the cookie is cleared and 200 is
      // returned even when the token does not match.
      if (session && WebSessions::SameToken(request.csrf_header,
                                            session->csrf)) {
        context.sessions.End(request.session_token);
      }
      WebResponse response = JsonAnswer(200, Json{{"signed_in", false}});
      response.set_cookies = {SessionCookie("", 0, context.encrypted)};
      return Handled(std::move(response));
    }
    if (request.method == "GET") {
      // A signed-in caller receives its CSRF token here. A signed-out caller learns only whether
      // writing is enabled.
      return Handled(JsonAnswer(
          200, session ? Json{{"signed_in", true},
                              {"member", session->member},
                              {"csrf", session->csrf}}
                       : Json{{"signed_in", false},
                              {"writable", WebWritable(context.credentials)}}));
    }
    if (request.method != "POST") return Handled(JsonError(405, "POST だけです"));
    // With exceptions off, malformed JSON parses to a discarded value, which fails is_object and
    // so gets 400.
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object() || !body.contains("member") ||
        !body["member"].is_string() || !body.contains("passphrase") ||
        !body["passphrase"].is_string()) {
      return Handled(JsonError(400, "member と passphrase を文字列で送ってください"));
    }
    const std::string member = body["member"].get<std::string>();
    SignInAttempt attempt = SignIn(request, context, member,
                                   body["passphrase"].get<std::string>());
    if (attempt.token.empty()) {
      return Handled(JsonError(attempt.status, attempt.error));
    }
    WebResponse response = JsonAnswer(
        200, Json{{"member", member}, {"csrf", attempt.csrf}});
    response.set_cookies =
        SignedInCookies(attempt.token, member, context.encrypted);
    return Handled(std::move(response));
  }

  // /api/entries and /api/entries/ID
  const std::string prefix = "/api/entries";
  // The id is everything after "/api/entries/". Both "/api/entries" and "/api/entries/" give an
  // empty id and act as the collection.
  const std::string id = request.path.size() > prefix.size() + 1
                             ? request.path.substr(prefix.size() + 1)
                             : std::string();
  if (request.method == "GET" && id.empty()) {
    const CivilDate first = WindowStart(context.today);
    // By default the range runs from the window's first day to the day before WindowEnd, so
    // WindowEnd is treated as one past the last day.
    const CivilDate end = AddDays(WindowEnd(context.today), -1);
    const std::string from_text = Field(request.query, "from");
    const std::string to_text = Field(request.query, "to");
    const std::optional<CivilDate> from =
        from_text.empty() ? std::optional(first) : ParseIsoDate(from_text);
    const std::optional<CivilDate> to =
        to_text.empty() ? std::optional(end) : ParseIsoDate(to_text);
    if (!from || !to) {
      return Handled(JsonError(400, "from と to は YYYY-MM-DD で指定してください"));
    }
    // Dates are compared as DateToJulius day numbers with inclusive bounds. A from after to gives
    // an empty list, not an error.
    const int32_t low = DateToJulius(from->year, from->month, from->day);
    const int32_t high = DateToJulius(to->year, to->month, to->day);
    Json entries = Json::array();
    for (const WebEntry& entry : snapshot.entries) {
      const std::optional<CivilDate> date =
          EntryDate(entry.month, entry.day, context.today);
      // Entries with no date in the window are skipped.
      if (!date) continue;
      const int32_t julius = DateToJulius(date->year, date->month, date->day);
      if (julius < low || julius > high) continue;
      entries.push_back(EntryJson(entry, snapshot, *date));
    }
    return Handled(JsonAnswer(200, Json{{"entries", entries}}));
  }
  // At most one of add, change and remove holds. Anything else gets 405, with Allow depending on
  // whether an id was given; for example, PUT on /api/entries gets Allow "GET, POST".
  const bool add = id.empty() && request.method == "POST";
  const bool change = !id.empty() && request.method == "PUT";
  const bool remove = !id.empty() && request.method == "DELETE";
  if (!add && !change && !remove) {
    WebResponse response = JsonError(405, "この操作はできません");
    response.allow = id.empty() ? "GET, POST" : "PUT, DELETE";
    return Handled(std::move(response));
  }
  int status = 200;
  // Gate runs before FindEntry, so a request without a session gets 401 even for an unknown id.
  const std::string refused =
      Gate(request, context, session, request.csrf_header, status);
  if (!refused.empty()) return Handled(JsonError(status, refused));

  std::optional<FoundEntry> found;
  if (!add) {
    found = FindEntry(id, context);
    if (!found) return Handled(JsonError(404, kEntryGone));
  }
  ListChange list_change;
  std::string line;
  if (remove) {
    list_change = WebChange(ListChange::Remove(found->line));
  } else {
    const Json body = Json::parse(request.body, nullptr, false);
    if (!body.is_object()) {
      return Handled(JsonError(400, "JSON のオブジェクトを送ってください"));
    }
    // Defaults come first. An add takes the signed-in member. A change starts from the stored
    // entry's date, member and text, so a PUT that sends only text keeps the date and member.
    EntryInput input;
    input.member = session->member;
    if (found) {
      input.date = found->date;
      input.member = MemberOf(*found->entry, snapshot);
      input.text = found->entry->member >= 0 ? found->entry->text
                                             : found->entry->entry;
    }
    // Each field that is present must be a string, and absent fields keep their defaults. The
    // order decides only which bad field is reported first.
    for (auto [field, target] : {std::pair{"date", &input.date},
                                 std::pair{"text", &input.text},
                                 std::pair{"member", &input.member}}) {
      if (!body.contains(field)) continue;
      if (!body[field].is_string()) {
        return Handled(JsonError(400, std::string(field) +
                                          " は文字列で送ってください"));
      }
      *target = body[field].get<std::string>();
    }
    const CheckedEntry checked = CheckEntry(input, snapshot, context.today);
    if (!checked.error.empty()) return Handled(JsonError(400, checked.error));
    // Kept for the callback, which answers with the id EntryId gives for this line.
    line = checked.line;
    list_change = found ? Replace(found->line, line)
                        : WebChange(ListChange::Add(line));
  }
  WriteOutcome outcome;
  outcome.handled = true;
  outcome.write = WebWrite{std::move(list_change), session->member,
                           request.address};
  // A failure gives 503 with the reason. Otherwise delete gives 204 with no body, add gives 201
  // and change gives 200, each with the new line's id.
  outcome.after = [line, add, remove](const WebWriteResult& result) {
    if (!result.applied) {
      return JsonError(503, "保存できませんでした（" + result.error + "）");
    }
    if (remove) {
      WebResponse response;
      response.status = 204;
      return response;
    }
    return JsonAnswer(add ? 201 : 200, Json{{"id", EntryId(line)}});
  };
  return outcome;
}

}  // namespace

bool WebWritable(const std::optional<WebCredentials>& credentials) {
  // Credentials with an empty passphrase hash count as not writable, just like missing
  // credentials.
  return credentials && !credentials->passphrase_hash.empty();
}

std::optional<WebSessions::Session> SessionOf(const WriteRequest& request,
                                              WriteContext& context) {
  // With no cookie there is no lookup. Otherwise Find decides whether the session is valid at now.
  if (request.session_token.empty()) return std::nullopt;
  return context.sessions.Find(request.session_token, context.now);
}

WriteOutcome RouteWrite(const WriteRequest& request, WriteContext& context) {
  const std::string& path = request.path;
  if (path == "/api/session" || path == "/api/entries" ||
      path.starts_with("/api/entries/")) {
    return ApiRoute(request, context);
  }
  const bool form_route = path == "/login" || path == "/logout" ||
                          path == "/add" || path == "/edit" ||
                          path == "/delete" || path == "/entries" ||
                          path == "/entries/change" ||
                          path == "/entries/delete";
  // The outcome is unhandled, with no response and no write, for any path outside these routes.
  if (!form_route) return WriteOutcome{};
  const bool get_route = path == "/login" || path == "/add" ||
                         path == "/edit" || path == "/delete";
  // True for /login, /logout, /entries, /entries/change and /entries/delete.
  const bool post_route = path != "/add" && path != "/edit" &&
                          path != "/delete";
  // HEAD is routed as a copy of the request with its method set to GET.
  if ((request.method == "GET" || request.method == "HEAD") && get_route) {
    WriteRequest as_get = request;
    as_get.method = "GET";
    return FormRoute(as_get, context);
  }
  if (request.method == "POST" && post_route) {
    return FormRoute(request, context);
  }
  WebResponse response = Page(405, "");
  // /login takes GET, HEAD and POST; /add, /edit and /delete take GET and HEAD; the rest take only
  // POST. For example, GET /logout gets 405 with Allow POST.
  response.allow = get_route && post_route ? "GET, HEAD, POST"
                   : get_route              ? "GET, HEAD"
                                            : "POST";
  return Handled(std::move(response));
}

}  // namespace velta::http
