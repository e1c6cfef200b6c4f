#ifndef VELTA_SERVER_HTTP_WEB_CREDENTIALS_H_
#define VELTA_SERVER_HTTP_WEB_CREDENTIALS_H_

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "trust/folder_key.h"

namespace velta::http {

// Who may change the schedule through the web side, kept beside "velta.lst"
// as "velta.web": UTF-8 lines of tab-separated fields, written by veltactl
// (web-passphrase, web-password, feed-key) and read by the server.
//
//   passphrase<TAB>HASH           the office's passphrase
//   password<TAB>MEMBER<TAB>HASH  a member's own password
//   feed<TAB>MEMBER<TAB>N         generation N of the member's feed address
//
// HASH is an Argon2id hash (trust/passphrase.h), never the secret itself.
// Empty lines and lines that begin with "#" are comments. Any other line,
// a kind the program does not know included, makes the whole file broken:
// a rewrite must never drop what an administrator wrote.
inline constexpr char kWebCredentialsFileName[] = "velta.web";

struct WebCredentials {
  std::string passphrase_hash;  // empty: no passphrase, the web is read-only
  std::map<std::string, std::string> passwords;  // member (UTF-8) -> hash
  // Members whose feed address was given out; a member without one has
  // none. Raising the number revokes the old address.
  std::map<std::string, std::uint32_t> feed_generations;
  friend bool operator==(const WebCredentials&,
                         const WebCredentials&) = default;
};

// The credentials, or a Japanese text (UTF-8) that says why there are none:
// "velta.web を読めません（理由）" or "velta.web が壊れています（N 行目）".
// A missing file gives empty credentials and no problem.
struct WebCredentialsReading {
  std::optional<WebCredentials> credentials;
  std::string problem;
};

std::filesystem::path WebCredentialsPath(const std::filesystem::path& folder);

// Reads "velta.web" of `folder`. Never throws.
WebCredentialsReading ReadWebCredentials(const std::filesystem::path& folder);

// Replaces "velta.web" of `folder` atomically with `credentials`. The file
// gets the owner and group of "velta.lst" where the program may give them,
// and is readable and writable by its owner and, when "velta.lst" is
// readable by its group and the file has that group, readable by the
// group; others get nothing. Throws FileError when the file cannot be
// written, std::invalid_argument when a member name is empty or holds a
// tab or line end, or a hash is none of Argon2 (the file would not read
// back).
void WriteWebCredentials(const std::filesystem::path& folder,
                         const WebCredentials& credentials);

// Whether `secret` lets `member` sign in: it is the member's own password
// or the office's passphrase (a member with an own password may still use
// the passphrase). Without an office passphrase nobody signs in, own
// passwords or not: the web side is then read-only. Whether `member` is a
// member of user.dat is the caller's question. Takes the time of one or two
// Argon2id verifications.
bool CheckSignIn(const WebCredentials& credentials, std::string_view member,
                 std::string_view secret);

// The member whose current feed address carries `key` (see FeedKey in
// trust/passphrase.h), or nothing. Only members with a "feed" line have an
// address; every one of them is compared, in constant time each.
std::optional<std::string> FindFeedMember(const WebCredentials& credentials,
                                          const FolderKey& folder_key,
                                          std::string_view key);

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_WEB_CREDENTIALS_H_
