#ifndef VELTA_SERVER_HTTP_WEB_ROUTER_H_
#define VELTA_SERVER_HTTP_WEB_ROUTER_H_

#include <map>
#include <string>
#include <vector>

#include "calendar/julius.h"
#include "server/http/web_snapshot.h"

namespace velta::http {

// A request as the HTTP library hands it over: the path already
// percent-decoded, the query arguments decoded.
// Who asks, as the session cookie tells (see web_sessions.h).
struct PageUser {
  bool writable = false;   // the web side takes changes (a passphrase is set)
  bool signed_in = false;  // a member signed in on this browser
  std::string member;      // UTF-8, when signed in
  std::string csrf;        // the session's token for forms, when signed in
  // The month page shows the member's own feed address (pages for signed-in
  // members only): `feed_address`, or how to get one when it is empty.
  bool shows_feed = false;
  std::string feed_address = {};  // a URL, or a path when the host is unknown
};

struct WebRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> query;
  std::string if_none_match;  // the header's value, empty when absent
  PageUser user;
  // Only signed-in members read: without a session a page redirects to
  // the sign-in page, the live events answer 401, and a feed answers 401
  // unless `feed_key_valid` (its ?key= is a member's current feed key).
  bool private_pages = false;
  bool feed_key_valid = false;
};

struct WebResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::string etag;     // quoted; empty for none
  bool events = false;  // the live event stream: the caller answers it
  std::string location;  // for a redirect
  std::vector<std::string> set_cookies;
  std::string allow;  // the methods a 405 names; "GET, HEAD" when empty
};

// Answers every path the HTTP side serves from `snapshot` and `today`. Only
// GET and HEAD are served (405 otherwise); an unknown path, a month or day
// that does not exist, or an unknown member gives 404. A request whose
// If-None-Match holds the current ETag gets 304 without a body, before any
// page is made.
WebResponse Route(const WebRequest& request, const WebSnapshot& snapshot,
                  const CivilDate& today);

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_WEB_ROUTER_H_
