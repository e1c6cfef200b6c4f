#ifndef VELTA_SERVER_HTTP_WEB_SESSIONS_H_
#define VELTA_SERVER_HTTP_WEB_SESSIONS_H_

#include <array>
#include <cstddef>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace velta::http {

// How long a sign-in lasts, and how many the server keeps at once.
inline constexpr std::time_t kSessionSeconds = 30 * 24 * 60 * 60;
inline constexpr std::size_t kMaxSessions = 10000;

// The browsers that signed in, kept in memory only: a restart of the server
// signs everybody out. Each session has a token for its cookie and a second
// one for the forms (CSRF); both are 32 random bytes as 64 lowercase
// hexadecimal digits. Sessions are found by a hash of the token, never by
// the token, so the time a lookup takes says nothing about the tokens
// kept. Safe to use from several threads at once.
class WebSessions {
 public:
  struct Session {
    std::string member;  // UTF-8
    std::string csrf;
    std::time_t expires = 0;  // the session is over from this time on
  };

  // At most `capacity` sessions are kept; a new one beyond that ends the
  // one that expires first.
  explicit WebSessions(std::size_t capacity = kMaxSessions);

  // Signs `member` in at `now`; returns the new session's token. The
  // session lasts kSessionSeconds.
  std::string Create(std::string member, std::time_t now);

  // The session of `token`, if it is valid at `now`. An expired session is
  // forgotten.
  std::optional<Session> Find(std::string_view token, std::time_t now);

  // Signs the session of `token` out; an unknown token is ignored.
  void End(std::string_view token);

  // How many sessions are kept, expired ones not yet forgotten included.
  std::size_t size() const;

  // Whether two tokens are the same, compared in constant time. Texts of
  // different lengths, and empty ones, are never the same.
  static bool SameToken(std::string_view a, std::string_view b);

 private:
  using Key = std::array<unsigned char, 32>;
  static Key KeyOf(std::string_view token);

  mutable std::mutex mutex_;
  const std::size_t capacity_;
  std::map<Key, Session> sessions_;
};

// Slows down the guessing of passphrases: an address that failed to sign in
// kMaxFailures times within one minute (counted from its first failure) is
// refused until that minute is over. A success forgets the address's
// failures. At most `capacity` addresses are kept; beyond that those whose
// minute is over are forgotten first, then the oldest. Safe to use from
// several threads at once.
class SignInLimiter {
 public:
  static constexpr int kMaxFailures = 5;
  static constexpr std::time_t kWindowSeconds = 60;
  static constexpr std::size_t kMaxAddresses = 10000;

  explicit SignInLimiter(std::size_t capacity = kMaxAddresses);

  // Whether `address` may try to sign in at `now`. When not, and
  // `wait_seconds` is given, sets it to the seconds until it may (at least
  // 1); when it may, sets it to 0.
  bool Allow(const std::string& address, std::time_t now, int* wait_seconds);
  void Failed(const std::string& address, std::time_t now);
  void Succeeded(const std::string& address);

  // How many addresses are kept.
  std::size_t size() const;

 private:
  struct Failures {
    std::time_t first = 0;  // the start of the address's minute
    int count = 0;
  };
  static bool Over(const Failures& failures, std::time_t now);

  mutable std::mutex mutex_;
  const std::size_t capacity_;
  std::map<std::string, Failures> failures_;
};

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_WEB_SESSIONS_H_
