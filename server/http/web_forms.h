#ifndef VELTA_SERVER_HTTP_WEB_FORMS_H_
#define VELTA_SERVER_HTTP_WEB_FORMS_H_

#include <string>

#include "server/http/web_snapshot.h"

namespace velta::http {

// The sign-in page: the member's name (picked from user.dat, the one last
// used preselected) and the passphrase or the member's own password.
struct SignInView {
  std::string member;  // preselected
  std::string error;   // shown above the form
  std::string next;    // where to go after signing in
  bool encrypted = false;  // served over TLS
};
std::string SignInPage(const WebSnapshot& snapshot, const SignInView& view);

// The add form, or the change form of one entry (with its delete button).
struct EntryFormView {
  std::string id;      // the entry changed; empty for the add form
  std::string date;    // YYYY-MM-DD
  std::string member;  // UTF-8
  std::string text;
  std::string error;
  std::string csrf;
  std::string signed_in;  // the member whose session shows the form
};
std::string EntryFormPage(const WebSnapshot& snapshot,
                          const EntryFormView& view);

// "この予定を削除しますか？" with the entry and a button that deletes it.
std::string DeleteConfirmPage(const WebSnapshot& snapshot,
                              const EntryFormView& view);

// A short page for a refusal a form cannot show (the web side is read
// only, the session ended): the message and a link onward.
std::string MessagePage(const WebSnapshot& snapshot, const std::string& title,
                        const std::string& message, const std::string& link,
                        const std::string& link_text);

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_WEB_FORMS_H_
