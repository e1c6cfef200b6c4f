/*
 * Keeps browser sessions and per-address sign-in failure counts in mutex-guarded maps. Create
 * draws a cookie token and a separate CSRF token and stores the session under a BLAKE2b hash of
 * the cookie token; Find and End hash a presented token the same way before looking it up. Both
 * classes use MakeRoom, which, only when a map is full, drops entries that are over and then the
 * oldest until one slot is free. SignInLimiter counts failures in a window that starts at an
 * address's first failure: Allow asks, Failed and Succeeded report.
 */
#include "server/http/web_sessions.h"

#include <sodium.h>

#include <algorithm>

#include "trust/sodium_init.h"

namespace velta::http {
namespace {

constexpr std::size_t kTokenBytes = 32;
constexpr std::size_t kTokenHexDigits = kTokenBytes * 2;

std::string NewToken() {
  unsigned char bytes[kTokenBytes];
  randombytes_buf(bytes, sizeof bytes);
  // sodium_bin2hex writes 64 digits plus a terminating zero, hence the +1; both stack copies are
  // wiped so only the returned string holds the token.
  char hex[kTokenHexDigits + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  sodium_memzero(bytes, sizeof bytes);
  std::string token(hex, kTokenHexDigits);
  sodium_memzero(hex, sizeof hex);
  return token;
}

// Removes the entries that `over` says are done with; when the map is
// still full, the one that `older` puts first as well.
template <typename Map, typename Over, typename Older>
void MakeRoom(Map& map, std::size_t capacity, Over over, Older older) {
  // Nothing is removed while there is room; both constructors make capacity at least 1, so the
  // loop below stops with one free slot for the caller's insert.
  if (map.size() < capacity) return;
  std::erase_if(map, [&over](const auto& entry) { return over(entry.second); });
  while (!map.empty() && map.size() >= capacity) {
    // Each pass scans the whole map for the single oldest entry; e.g. capacity 3, full, none over,
    // removes exactly one.
    map.erase(std::min_element(map.begin(), map.end(),
                               [&older](const auto& a, const auto& b) {
                                 return older(a.second, b.second);
                               }));
  }
}

}  // namespace

// A capacity of 0 becomes 1, so MakeRoom can free a slot.
WebSessions::WebSessions(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)) {
  EnsureSodium();
}

WebSessions::Key WebSessions::KeyOf(std::string_view token) {
  Key key;
  // Unkeyed 32-byte generic hash of the token; the map orders and compares these bytes, never the
  // token itself.
  crypto_generichash(key.data(), key.size(),
                     reinterpret_cast<const unsigned char*>(token.data()),
                     token.size(), nullptr, 0);
  return key;
}

std::string WebSessions::Create(std::string member, std::time_t now) {
  std::string token = NewToken();
  // Both tokens are drawn and hashed before the lock, keeping the lock to the map work; a key
  // already present is overwritten below.
  Session session{std::move(member), NewToken(), now + kSessionSeconds};
  const Key key = KeyOf(token);
  const std::lock_guard lock(mutex_);
  MakeRoom(
      sessions_, capacity_,
      [now](const Session& s) { return s.expires <= now; },
      [](const Session& a, const Session& b) { return a.expires < b.expires; });
  sessions_[key] = std::move(session);
  return token;
}

std::optional<WebSessions::Session> WebSessions::Find(std::string_view token,
                                                      std::time_t now) {
  // The length of a token is no secret; a wrong one is not looked up.
  if (token.size() != kTokenHexDigits) return std::nullopt;
  const Key key = KeyOf(token);
  const std::lock_guard lock(mutex_);
  const auto found = sessions_.find(key);
  if (found == sessions_.end()) return std::nullopt;
  // expires is the first second the session is over, so a lookup at exactly that time erases it.
  if (found->second.expires <= now) {
    sessions_.erase(found);
    return std::nullopt;
  }
  // Returns a copy, which the caller keeps after the lock is released and after End.
  return found->second;
}

void WebSessions::End(std::string_view token) {
  if (token.size() != kTokenHexDigits) return;
  const Key key = KeyOf(token);
  const std::lock_guard lock(mutex_);
  sessions_.erase(key);
}

std::size_t WebSessions::size() const {
  const std::lock_guard lock(mutex_);
  return sessions_.size();
}

bool WebSessions::SameToken(std::string_view a, std::string_view b) {
  EnsureSodium();
  // EnsureSodium again because this is static and may run before any WebSessions exists; the
  // length test before sodium_memcmp reveals only the length.
  return !a.empty() && a.size() == b.size() &&
         sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

SignInLimiter::SignInLimiter(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)) {}

bool SignInLimiter::Over(const Failures& failures, std::time_t now) {
  // A clock set back ends the minute too, rather than stretching it.
  return now < failures.first || now - failures.first >= kWindowSeconds;
}

bool SignInLimiter::Allow(const std::string& address, std::time_t now,
                          int* wait_seconds) {
  if (wait_seconds != nullptr) *wait_seconds = 0;
  const std::lock_guard lock(mutex_);
  const auto found = failures_.find(address);
  if (found == failures_.end()) return true;
  if (Over(found->second, now)) {
    failures_.erase(found);
    return true;
  }
  // Fewer than kMaxFailures failures still allow, so the fifth failure is the one that closes the
  // address.
  if (found->second.count < kMaxFailures) return true;
  if (wait_seconds != nullptr) {
    *wait_seconds =
        static_cast<int>(found->second.first + kWindowSeconds - now);
  }
  return false;
}

void SignInLimiter::Failed(const std::string& address, std::time_t now) {
  const std::lock_guard lock(mutex_);
  auto found = failures_.find(address);
  if (found == failures_.end()) {
    // Room is made only when a new address is added; a known one is updated in place.
    MakeRoom(
        failures_, capacity_, [now](const Failures& f) { return Over(f, now); },
        [](const Failures& a, const Failures& b) { return a.first < b.first; });
    failures_.emplace(address, Failures{now, 1});
    return;
  }
  if (Over(found->second, now)) {
    // A failure after the window starts a new one at now with count 1.
    found->second = Failures{now, 1};
  } else {
    ++found->second.count;
  }
}

void SignInLimiter::Succeeded(const std::string& address) {
  const std::lock_guard lock(mutex_);
  failures_.erase(address);
}

std::size_t SignInLimiter::size() const {
  const std::lock_guard lock(mutex_);
  return failures_.size();
}

}  // namespace velta::http
