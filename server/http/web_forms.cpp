/*
 * Renders the HTML of the sign-in, entry, delete-confirmation and message pages. Each page goes
 * through AppendPageStart, a header carrying this file's style block and the user bar, its own
 * body, and AppendPageEnd. Every value that comes from a view, the snapshot or the caller passes
 * through AppendEscaped before it enters attribute or element text. Forms that change data carry
 * the view's csrf value as a hidden field.
 */
#include "server/http/web_forms.h"

#include "server/http/html_text.h"
#include "server/http/page_layout.h"
#include "server/http/web_entry_rules.h"
#include "server/http/web_router.h"

namespace velta::http {

namespace {

// Forms are thumb-sized at phone width and no wider than a column on a
// desktop.
constexpr char kFormStyle[] = R"css(<style>
form.entry,form.signin,div.message{background:#fff;border:1px solid #dde;
 border-radius:8px;padding:12px 16px;max-width:34em}
form.entry label,form.signin label{display:block;margin:10px 0 4px;
 font-weight:bold}
form.entry input[type=text],form.entry input[type=date],form.entry select,
form.signin select,form.signin input{width:100%;font-size:1.1em;
 padding:8px;border:1px solid #bbc;border-radius:6px}
.presets{display:flex;flex-wrap:wrap;gap:6px;margin-top:6px}
.presets button{font-size:1em;padding:8px 12px;border:1px solid #bbc;
 border-radius:6px;background:#f4f7ff}
.actions{display:flex;flex-wrap:wrap;gap:10px;margin-top:14px}
.actions button,.actions a{font-size:1.1em;padding:10px 18px;border-radius:6px;
 border:1px solid #557;background:#1a4d8f;color:#fff;text-decoration:none}
.actions button.delete{background:#fff;color:#b00;border-color:#b00}
.actions a.cancel{background:#fff;color:#333;border-color:#bbc}
p.error{background:#fff0f0;border:1px solid #d88;color:#a00;border-radius:6px;
 padding:8px 12px;max-width:34em}
p.plain{color:#775;font-size:.9em;max-width:34em}
</style>)css";

// The value is escaped because it sits inside a quoted attribute.
void AppendHiddenCsrf(std::string& out, const std::string& csrf) {
  out += "<input type=\"hidden\" name=\"csrf\" value=\"";
  AppendEscaped(out, csrf);
  out += "\">";
}

// No error means no element at all, so a fresh form shows no empty alert box.
void AppendError(std::string& out, const std::string& error) {
  if (error.empty()) return;
  out += "<p class=\"error\" role=\"alert\">";
  AppendEscaped(out, error);
  out += "</p>";
}

// Lists the snapshot's members in order and marks the one equal to chosen. When none is equal,
// nothing is marked.
void AppendMemberSelect(std::string& out, const WebSnapshot& snapshot,
                        const std::string& chosen) {
  out += "<select id=\"member\" name=\"member\" required>";
  for (const std::string& name : snapshot.members) {
    out += "<option";
    if (name == chosen) out += " selected";
    out += ">";
    AppendEscaped(out, name);
    out += "</option>";
  }
  out += "</select>";
}

// The default PageUser is used by pages that have no signed-in form view, such as sign-in and
// messages.
void AppendHeader(std::string& out, const std::string& title,
                  const PageUser& user = {}) {
  out += kFormStyle;
  out += "<header class=\"bar\"><h1>";
  AppendEscaped(out, title);
  out += "</h1><a class=\"nav\" href=\"/\">今月</a>"
         "<a class=\"nav\" href=\"/week\">週表</a>";
  AppendUserBar(out, user);
  out += "</header>";
}

// Builds the user bar's data from the view's signed_in name and csrf value.
PageUser SignedIn(const EntryFormView& view) {
  return PageUser{true, !view.signed_in.empty(), view.signed_in, view.csrf};
}

}  // namespace

std::string SignInPage(const WebSnapshot& snapshot, const SignInView& view) {
  std::string out;
  AppendPageStart(out, "ログイン", snapshot);
  AppendHeader(out, "ログイン");
  AppendError(out, view.error);
  out += "<form class=\"signin\" method=\"post\" action=\"/login\">"
         "<label for=\"member\">名前</label>";
  AppendMemberSelect(out, snapshot, view.member);
  out += "<label for=\"passphrase\">合言葉（またはご自分のパスワード）</label>"
         "<input id=\"passphrase\" name=\"passphrase\" type=\"password\" "
         "autocomplete=\"current-password\" required>"
         "<input type=\"hidden\" name=\"next\" value=\"";
  AppendEscaped(out, view.next);
  out += "\"><div class=\"actions\"><button type=\"submit\">ログイン</button>"
         "</div></form>";
  // The notice appears only when the view says the connection is not encrypted.
  if (!view.encrypted) {
    out += "<p class=\"plain\">この接続は暗号化されていません。合言葉は、"
           "デスクトップ版の通信と同じく、事務所のネットワークを暗号化されずに"
           "流れます。</p>";
  }
  AppendPageEnd(out);
  return out;
}

std::string EntryFormPage(const WebSnapshot& snapshot,
                          const EntryFormView& view) {
  // A non-empty id selects the change form: it sets the title, the post target, the hidden id, the
  // button label and the delete link.
  const bool change = !view.id.empty();
  const std::string title = change ? "予定の修正" : "予定入力";
  std::string out;
  AppendPageStart(out, title, snapshot);
  AppendHeader(out, title, SignedIn(view));
  AppendError(out, view.error);
  out += "<form class=\"entry\" method=\"post\" action=\"";
  out += change ? "/entries/change" : "/entries";
  out += "\">";
  AppendHiddenCsrf(out, view.csrf);
  if (change) {
    out += "<input type=\"hidden\" name=\"id\" value=\"";
    AppendEscaped(out, view.id);
    out += "\">";
  }
  out += "<label for=\"date\">日付</label>"
         "<input id=\"date\" name=\"date\" type=\"date\" required value=\"";
  AppendEscaped(out, view.date);
  out += "\"><label for=\"member\">名前</label>";
  AppendMemberSelect(out, snapshot, view.member);
  out += "<label for=\"text\">予定</label>"
         "<input id=\"text\" name=\"text\" type=\"text\" maxlength=\"";
  out += std::to_string(kMaxEntryCharacters);
  out += "\" autocomplete=\"off\" value=\"";
  AppendEscaped(out, view.text);
  out += "\"><div class=\"presets\">";
  for (const char* word : kEntryPresets) {
    // Without a script these submit the word as the whole text.
    out += "<button type=\"submit\" name=\"preset\" value=\"";
    AppendEscaped(out, word);
    out += "\">";
    AppendEscaped(out, word);
    out += "</button>";
  }
  out += "</div><div class=\"actions\"><button type=\"submit\" name=\"save\" "
         "value=\"1\">";
  out += change ? "修正" : "追加";
  out += "</button>";
  // The delete link only leads to the confirmation page; deleting itself takes that page's post.
  if (change) {
    out += "<a class=\"cancel\" href=\"/delete?id=";
    AppendEscaped(out, view.id);
    out += "\">削除…</a>";
  }
  out += "<a class=\"cancel\" href=\"/day?date=";
  AppendEscaped(out, view.date);
  // With the script running, a preset click is cancelled and appends the word to the text field
  // instead of submitting it.
  out += "\">やめる</a></div></form>"
         "<script>document.querySelectorAll('.presets button').forEach("
         "function(b){b.addEventListener('click',function(e){e.preventDefault();"
         "var t=document.getElementById('text');t.value+=b.value;t.focus();});"
         "});</script>";
  AppendPageEnd(out);
  return out;
}

std::string DeleteConfirmPage(const WebSnapshot& snapshot,
                              const EntryFormView& view) {
  std::string out;
  AppendPageStart(out, "予定の削除", snapshot);
  AppendHeader(out, "予定の削除", SignedIn(view));
  AppendError(out, view.error);
  out += "<form class=\"entry\" method=\"post\" action=\"/entries/delete\">"
         "<p>この予定を削除しますか？</p><p><b>";
  // The date, member and text shown here come from the view, and the post itself carries only csrf
  // and id.
  AppendEscaped(out, view.date);
  out += "</b>　";
  AppendEscaped(out, view.member);
  AppendEscaped(out, view.text);
  out += "</p>";
  AppendHiddenCsrf(out, view.csrf);
  out += "<input type=\"hidden\" name=\"id\" value=\"";
  AppendEscaped(out, view.id);
  out += "\"><div class=\"actions\"><button class=\"delete\" type=\"submit\">"
         "削除する</button><a class=\"cancel\" href=\"/day?date=";
  AppendEscaped(out, view.date);
  out += "\">やめる</a></div></form>";
  AppendPageEnd(out);
  return out;
}

// The single link and its text come from the caller, and both are escaped like every other value.
std::string MessagePage(const WebSnapshot& snapshot, const std::string& title,
                        const std::string& message, const std::string& link,
                        const std::string& link_text) {
  std::string out;
  AppendPageStart(out, title, snapshot);
  AppendHeader(out, title);
  out += "<div class=\"message\"><p>";
  AppendEscaped(out, message);
  out += "</p><div class=\"actions\"><a href=\"";
  AppendEscaped(out, link);
  out += "\">";
  AppendEscaped(out, link_text);
  out += "</a></div></div>";
  AppendPageEnd(out);
  return out;
}

}  // namespace velta::http
