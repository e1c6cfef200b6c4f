#ifndef VELTA_SERVER_HTTP_WEB_WRITE_ROUTES_H_
#define VELTA_SERVER_HTTP_WEB_WRITE_ROUTES_H_

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "calendar/julius.h"
#include "schedule/list_change.h"
#include "server/http/web_credentials.h"
#include "server/http/web_router.h"
#include "server/http/web_sessions.h"
#include "server/http/web_snapshot.h"

namespace velta::http {

// A change from the web, to be applied by the server like a change notice.
struct WebWrite {
  ListChange change;   // road "web"
  std::string member;  // UTF-8: the signed-in member, for the journal
  std::string address;
};
struct WebWriteResult {
  bool applied = false;
  std::string error;  // Japanese, when not applied
};

// The cookies of the web side.
inline constexpr char kSessionCookie[] = "velta_session";
inline constexpr char kMemberCookie[] = "velta_member";

// A request to one of the routes that sign in or write, with its body.
struct WriteRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> form;  // an urlencoded body's fields
  std::string body;                         // the raw body (JSON)
  std::string content_type;
  std::string origin;  // the Origin header, empty when absent
  std::string host;    // the Host header
  std::string address;
  std::string session_token;  // from the session cookie
  std::string remembered_member;  // from the member cookie
  std::string csrf_header;        // X-CSRF-Token
};

struct WriteContext {
  const WebSnapshot& snapshot;
  CivilDate today;
  std::time_t now = 0;
  WebSessions& sessions;
  SignInLimiter& limiter;
  // The office's passphrase and members' passwords; none when velta.web
  // cannot be read (writes are then off).
  const std::optional<WebCredentials>& credentials;
  bool encrypted = false;  // served over TLS: the cookie is Secure
};

struct WriteOutcome {
  bool handled = false;  // false: not one of these routes
  WebResponse response;  // the answer, unless a write is to be applied
  std::optional<WebWrite> write;
  // The answer once the write was applied or refused.
  std::function<WebResponse(const WebWriteResult&)> after;
};

// Sign-in and sign-out (/login, /logout, /api/session), the forms (/add,
// /edit, /delete, /entries, /entries/change, /entries/delete) and the JSON
// interface (/api/entries). Every write needs a session and its CSRF token
// (the form field "csrf" or the header X-CSRF-Token), and a request that
// names an Origin must name this server's; otherwise nothing is applied.
WriteOutcome RouteWrite(const WriteRequest& request, WriteContext& context);

// Whether the web side takes changes: a passphrase is set.
bool WebWritable(const std::optional<WebCredentials>& credentials);

// The session a request's cookie names, if it is valid now.
std::optional<WebSessions::Session> SessionOf(const WriteRequest& request,
                                              WriteContext& context);

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_WEB_WRITE_ROUTES_H_
