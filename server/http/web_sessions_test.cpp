/*
 * Checks WebSessions and SignInLimiter at fixed times around kNow, so every expiry, wait and
 * eviction follows from arithmetic on seconds, not from the clock. The session tests cover the
 * token form, the 30-day life, exact-token lookup, single sign-out, eviction order at capacity,
 * concurrent use and SameToken. The limiter tests cover the lockout at the fifth failure and its
 * remaining wait, forgiveness across windows or after success, a clock set back, and which
 * addresses go when full.
 */
#include "server/http/web_sessions.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace velta::http {
namespace {

// A fixed instant in seconds; only differences from it matter.
constexpr std::time_t kNow = 1'790'000'000;

// The form Create promises: exactly 64 lowercase hexadecimal digits, so uppercase fails.
bool IsToken(const std::string& text) {
  return text.size() == 64 &&
         text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(WebSessionsTest, ASessionHoldsItsMemberAndCsrfTokenFor30Days) {
  WebSessions sessions;
  const std::string token = sessions.Create("山田", kNow);
  EXPECT_TRUE(IsToken(token)) << token;
  const std::optional<WebSessions::Session> session =
      sessions.Find(token, kNow);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->member, "山田");
  EXPECT_TRUE(IsToken(session->csrf)) << session->csrf;
  EXPECT_NE(session->csrf, token);
  // 30 × 24 × 3600 = 2,592,000 seconds, written out so the test pins the value of kSessionSeconds
  // too.
  EXPECT_EQ(session->expires, kNow + 30 * 24 * 3600);
  EXPECT_TRUE(sessions.Find(token, kNow + kSessionSeconds - 1));

  // Over at its end, and then forgotten.
  EXPECT_FALSE(sessions.Find(token, kNow + kSessionSeconds));
  // The lookup at the expiry time erased the session, so size is 0 and an earlier time cannot
  // bring it back.
  EXPECT_EQ(sessions.size(), 0u);
  EXPECT_FALSE(sessions.Find(token, kNow));
}

TEST(WebSessionsTest, OnlyTheWholeTokenFindsItsSession) {
  WebSessions sessions;
  const std::string token = sessions.Create("山田", kNow);
  const std::string other = sessions.Create("佐藤", kNow);
  EXPECT_NE(token, other);
  EXPECT_EQ(sessions.Find(other, kNow)->member, "佐藤");
  std::string changed = token;
  // Changes only the last digit, to '1' if it was '0' and to '0' otherwise.
  changed.back() = changed.back() == '0' ? '1' : '0';
  std::string upper = token;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  // Each fails for its own reason: one digit changed, 63 or 65 digits or empty fail the length
  // check, uppercase hashes to another key, and the CSRF token has the right form but no session.
  const std::string refused[] = {
      changed,
      token.substr(0, 63),
      token + "0",
      "",
      upper,
      sessions.Find(token, kNow)->csrf,  // the form's token is no cookie
  };
  for (const std::string& guess : refused) {
    EXPECT_FALSE(sessions.Find(guess, kNow)) << guess;
  }
  EXPECT_TRUE(sessions.Find(token, kNow));
}

TEST(WebSessionsTest, EndSignsOutOneSessionOnly) {
  WebSessions sessions;
  const std::string first = sessions.Create("山田", kNow);
  const std::string second = sessions.Create("山田", kNow);
  sessions.End(first);
  sessions.End("unknown");
  EXPECT_FALSE(sessions.Find(first, kNow));
  EXPECT_TRUE(sessions.Find(second, kNow));
}

TEST(WebSessionsTest, BeyondItsCapacityTheExpiredThenTheOldestGo) {
  WebSessions sessions(3);
  // Made one session length ago, it expires exactly at kNow, so Create("d", kNow) removes it as
  // over instead of removing a live session.
  const std::string expired = sessions.Create("a", kNow - kSessionSeconds);
  const std::string oldest = sessions.Create("b", kNow - 20);
  const std::string middle = sessions.Create("c", kNow - 10);
  const std::string newest = sessions.Create("d", kNow);
  EXPECT_EQ(sessions.size(), 3u);
  EXPECT_FALSE(sessions.Find(expired, kNow - kSessionSeconds + 1));
  EXPECT_TRUE(sessions.Find(oldest, kNow));

  // Nothing is over at kNow+1, so the smallest expiry, that of "b" (kNow-20 plus 30 days), goes.
  const std::string newer = sessions.Create("e", kNow + 1);
  EXPECT_EQ(sessions.size(), 3u);
  EXPECT_FALSE(sessions.Find(oldest, kNow));
  for (const std::string& token : {middle, newest, newer}) {
    EXPECT_TRUE(sessions.Find(token, kNow)) << token;
  }
}

// 4 threads × 200 sessions, every even i ended: 100 kept per thread, 400 in all, under the
// capacity of 1000 so none are evicted.
TEST(WebSessionsTest, ThreadsCreateFindAndEndAtOnce) {
  WebSessions sessions(1000);
  std::vector<std::thread> threads;
  std::vector<std::set<std::string>> tokens(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&sessions, &tokens, t] {
      for (int i = 0; i < 200; ++i) {
        const std::string token = sessions.Create(std::to_string(t), kNow);
        tokens[t].insert(token);
        // A failed lookup adds the marker "lost", which would make that set 201 entries large.
        if (!sessions.Find(token, kNow)) tokens[t].insert("lost");
        if (i % 2 == 0) sessions.End(token);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& made : tokens) {
    EXPECT_EQ(made.size(), 200u);  // all different, none lost
    EXPECT_EQ(made.count("lost"), 0u);
  }
  EXPECT_EQ(sessions.size(), 400u);
}

TEST(WebSessionsTest, SameTokenWantsEveryByteAndTheLength) {
  const std::string token(64, 'a');
  std::string last = token;
  last.back() = 'b';
  EXPECT_TRUE(WebSessions::SameToken(token, std::string(64, 'a')));
  EXPECT_FALSE(WebSessions::SameToken(token, last));
  EXPECT_FALSE(WebSessions::SameToken(token, token.substr(1)));
  EXPECT_FALSE(WebSessions::SameToken("", ""));
}

TEST(SignInLimiterTest, FiveFailuresInAMinuteCloseTheAddressUntilItsEnd) {
  SignInLimiter limiter;
  int wait = -1;
  for (int i = 0; i < 5; ++i) {
    // The count is 0 to 4 before each of these five failures, below kMaxFailures, so each is
    // allowed.
    EXPECT_TRUE(limiter.Allow("192.168.1.5", kNow + i, &wait)) << i;
    EXPECT_EQ(wait, 0);
    limiter.Failed("192.168.1.5", kNow + i);
  }
  EXPECT_FALSE(limiter.Allow("192.168.1.5", kNow + 10, &wait));
  // The window began at kNow, so at kNow+10 the wait is 60 - 10 = 50, and at kNow+59 it is 1.
  EXPECT_EQ(wait, 50);
  EXPECT_FALSE(limiter.Allow("192.168.1.5", kNow + 59, &wait));
  EXPECT_EQ(wait, 1);
  EXPECT_FALSE(limiter.Allow("192.168.1.5", kNow + 59, nullptr));
  // Other addresses are not concerned.
  EXPECT_TRUE(limiter.Allow("192.168.1.6", kNow + 10, &wait));
  // The next minute starts afresh.
  EXPECT_TRUE(limiter.Allow("192.168.1.5", kNow + 60, &wait));
  EXPECT_EQ(wait, 0);
  // A new window at kNow+60 with count 1, so kNow+61 is allowed.
  limiter.Failed("192.168.1.5", kNow + 60);
  EXPECT_TRUE(limiter.Allow("192.168.1.5", kNow + 61, &wait));
}

TEST(SignInLimiterTest, FailuresSpreadOverMinutesOrEndedBySuccessAreForgiven) {
  SignInLimiter limiter;
  // Four a minute, for ten minutes.
  for (int minute = 0; minute < 10; ++minute) {
    for (int i = 0; i < 4; ++i) {
      // Each minute's first failure comes 60 s after the previous window began, so it starts a new
      // window and the count never passes 4.
      const std::time_t now = kNow + minute * 60 + i;
      EXPECT_TRUE(limiter.Allow("a", now, nullptr)) << minute << " " << i;
      limiter.Failed("a", now);
    }
  }
  // Four failures, a success that forgets them, four more that still allow, then the fifth closes
  // the address.
  for (int i = 0; i < 4; ++i) limiter.Failed("b", kNow);
  limiter.Succeeded("b");
  for (int i = 0; i < 4; ++i) limiter.Failed("b", kNow);
  EXPECT_TRUE(limiter.Allow("b", kNow, nullptr));
  limiter.Failed("b", kNow);
  EXPECT_FALSE(limiter.Allow("b", kNow, nullptr));
}

TEST(SignInLimiterTest, AClockSetBackDoesNotLengthenTheWait) {
  SignInLimiter limiter;
  for (int i = 0; i < 5; ++i) limiter.Failed("a", kNow);
  int wait = 0;
  EXPECT_FALSE(limiter.Allow("a", kNow, &wait));
  // kNow-3600 lies before the window's start, which Over counts as over, so the address is
  // forgiven and its entry erased.
  EXPECT_TRUE(limiter.Allow("a", kNow - 3600, &wait));
}

TEST(SignInLimiterTest, KeepsAtMostItsCapacityForgettingFinishedMinutesFirst) {
  SignInLimiter limiter(3);
  for (int i = 0; i < 5; ++i) limiter.Failed("closed", kNow);
  limiter.Failed("stale", kNow - 120);
  limiter.Failed("x", kNow + 1);
  EXPECT_EQ(limiter.size(), 3u);
  // The stale address makes room first.
  limiter.Failed("y", kNow + 2);
  EXPECT_EQ(limiter.size(), 3u);
  EXPECT_FALSE(limiter.Allow("closed", kNow + 2, nullptr));
  // Then the oldest minute goes.
  limiter.Failed("z", kNow + 3);
  EXPECT_EQ(limiter.size(), 3u);
  EXPECT_TRUE(limiter.Allow("closed", kNow + 3, nullptr));
}

}  // namespace
}  // namespace velta::http
