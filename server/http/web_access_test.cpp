// Who may read: pages for signed-in members only, feeds by a member's key,
// and the files that read the certificate and key for HTTPS.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "schedule/test_support.h"
#include "server/http/web_publisher.h"
#include "server/http/web_router.h"
#include "server/http/web_test_support.h"

namespace velta::http {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::Snapshot;
using ::velta::testing::TempFolder;

const CivilDate kToday{2026, 11, 3};

WebRequest Get(std::string path, std::map<std::string, std::string> query = {},
               bool private_pages = true) {
  WebRequest request;
  request.method = "GET";
  request.path = std::move(path);
  request.query = std::move(query);
  request.private_pages = private_pages;
  request.user.writable = true;
  return request;
}

PageUser SignedIn(std::string member, std::string feed_address) {
  PageUser user;
  user.writable = true;
  user.signed_in = true;
  user.member = std::move(member);
  user.csrf = "token";
  user.shows_feed = true;
  user.feed_address = std::move(feed_address);
  return user;
}

TEST(PrivatePages, WithoutASessionOnlyTheSignInFilesAndKeyedFeedsAnswer) {
  auto s = Snapshot({"11,3,山田年休"}, {"山田", "佐藤"});
  struct Case {
    const char* name;
    WebRequest request;
    int status;
    std::string location;  // for a redirect
  } const kCases[] = {
      {"month", Get("/"), 303, "/login?next=%2F"},
      {"other month with member", Get("/month/2026/12", {{"member", "山田"}}),
       303,
       // The whole target, query and all, as one argument.
       "/login?next=%2Fmonth%2F2026%2F12%3Fmember%3D%25E5%25B1%25B1%25E7%"
       "2594%25B0"},
      {"week", Get("/week/2026/11/3"), 303,
       "/login?next=%2Fweek%2F2026%2F11%2F3"},
      {"day", Get("/day", {{"date", "2026-11-03"}}), 303,
       "/login?next=%2Fday%3Fdate%3D2026-11-03"},
      {"changes", Get("/changes"), 303, "/login?next=%2Fchanges"},
      {"unknown path", Get("/nothing"), 303, "/login?next=%2Fnothing"},
      {"live events", Get("/events"), 401, ""},
      {"feed", Get("/velta.ics"), 401, ""},
      {"member feed", Get("/velta.ics", {{"member", "山田"}}), 401, ""},
      {"holidays", Get("/holidays.ics", {{"rokuyo", "1"}}), 401, ""},
      {"feed with a wrong key",
       Get("/velta.ics", {{"key", "0123456789abcdef0123456789abcdef"}}), 401,
       ""},
      {"manifest", Get("/manifest.webmanifest"), 200, ""},
  };
  for (const Case& c : kCases) {
    const WebResponse response = Route(c.request, *s, kToday);
    EXPECT_EQ(response.status, c.status) << c.name;
    EXPECT_EQ(response.location, c.location) << c.name;
    EXPECT_FALSE(response.events) << c.name;
    EXPECT_THAT(response.body, Not(HasSubstr("年休"))) << c.name;
  }
  // A HEAD is refused alike, and no ETag a client brings gets past.
  WebRequest head = Get("/");
  head.method = "HEAD";
  head.if_none_match = "*";
  EXPECT_EQ(Route(head, *s, kToday).status, 303);
}

TEST(PrivatePages, AKeyOrASessionOpensWhatWasRefused) {
  auto s = Snapshot({"11,3,山田年休"}, {"山田", "佐藤"});
  for (const char* feed : {"/velta.ics", "/holidays.ics"}) {
    WebRequest keyed = Get(feed, {{"key", "k"}});
    keyed.feed_key_valid = true;
    EXPECT_EQ(Route(keyed, *s, kToday).status, 200) << feed;
  }
  WebRequest keyed = Get("/velta.ics", {{"key", "k"}});
  keyed.feed_key_valid = true;
  EXPECT_THAT(Route(keyed, *s, kToday).body, HasSubstr("SUMMARY:山田年休"));
  // A key opens the feeds only, not the pages.
  WebRequest page_with_key = Get("/", {{"key", "k"}});
  page_with_key.feed_key_valid = true;
  EXPECT_EQ(Route(page_with_key, *s, kToday).status, 303);

  for (const char* path : {"/", "/week", "/changes", "/velta.ics"}) {
    WebRequest request = Get(path);
    request.user = SignedIn("山田", "");
    EXPECT_EQ(Route(request, *s, kToday).status, 200) << path;
  }
  WebRequest events = Get("/events");
  events.user = SignedIn("山田", "");
  EXPECT_TRUE(Route(events, *s, kToday).events);
}

TEST(PrivatePages, WithoutTheSettingEveryoneReadsAsBefore) {
  auto s = Snapshot({"11,3,山田年休"}, {"山田"});
  for (const char* path :
       {"/", "/week", "/changes", "/velta.ics", "/holidays.ics"}) {
    const WebResponse response = Route(Get(path, {}, false), *s, kToday);
    EXPECT_EQ(response.status, 200) << path;
    EXPECT_THAT(response.body, Not(HasSubstr("購読アドレス"))) << path;
  }
  EXPECT_TRUE(Route(Get("/events", {}, false), *s, kToday).events);
}

TEST(PrivatePages, TheMonthPageShowsTheMembersOwnFeedAddress) {
  auto s = Snapshot({}, {"山田", "佐<藤>"});
  WebRequest request = Get("/");
  request.user = SignedIn("山田", "https://host:8443/velta.ics?key=ab&x=\"<");
  const WebResponse with = Route(request, *s, kToday);
  EXPECT_THAT(with.body,
              HasSubstr("<code>https://host:8443/velta.ics?key=ab&amp;x=&quot;"
                        "&lt;</code>"));
  // Under the header, before the day list.
  EXPECT_LT(with.body.find("</header>"), with.body.find("購読アドレス"));
  EXPECT_LT(with.body.find("購読アドレス"), with.body.find("本日の予定"));

  // A member without one is told how to get one.
  request.user = SignedIn("佐<藤>", "");
  const WebResponse without = Route(request, *s, kToday);
  EXPECT_THAT(without.body, HasSubstr("購読アドレスはまだありません"));
  EXPECT_THAT(without.body,
              HasSubstr("<code>veltactl feed-key 佐&lt;藤&gt;</code> で発行"));
  EXPECT_NE(without.etag, with.etag);

  // A new address (the old one revoked) is a new page, not a 304.
  request.user = SignedIn("山田", "https://host:8443/velta.ics?key=cd");
  request.if_none_match = with.etag;
  const WebResponse renewed = Route(request, *s, kToday);
  EXPECT_EQ(renewed.status, 200);
  EXPECT_THAT(renewed.body, HasSubstr("key=cd"));

  // Only the month page carries it.
  WebRequest week = Get("/week");
  week.user = SignedIn("山田", "https://host/velta.ics?key=ab");
  EXPECT_THAT(Route(week, *s, kToday).body, Not(HasSubstr("購読アドレス")));
}

TEST(TlsFiles, ReadsPemAndSaysWhyItCannot) {
  TempFolder folder;
  const auto write = [&](const char* name, const std::string& text) {
    std::ofstream(folder.path() / name, std::ios::binary) << text;
    return folder.path() / name;
  };
  const std::string pem_certificate =
      "-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n";
  const std::string pem_key =
      "-----BEGIN PRIVATE KEY-----\nMIGH\n-----END PRIVATE KEY-----\n";
  const auto certificate = write("cert.pem", pem_certificate);
  const auto key = write("key.pem", pem_key);
  std::string certificate_text, key_text, error;
  ASSERT_TRUE(ReadTlsFiles(certificate, key, certificate_text, key_text, error))
      << error;
  EXPECT_EQ(certificate_text, pem_certificate);
  EXPECT_EQ(key_text, pem_key);

  const auto locked = write("locked.pem", pem_key);
  ::chmod(locked.c_str(), 0);
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    std::filesystem::path certificate, key;
    std::string error;
  } const kCases[] = {
      {"missing certificate", folder.path() / "none.pem", key,
       "HTTPS の証明書のファイル " + (folder.path() / "none.pem").string() +
           " を読めません"},
      {"missing key", certificate, folder.path() / "none.pem",
       "HTTPS の秘密鍵のファイル"},
      {"a folder", folder.path(), key, "HTTPS の証明書のファイル"},
      {"not PEM", certificate, write("der.key", std::string("0\x82\0\x01", 4)),
       "PEM 形式ではありません"},
      {"empty", write("empty.pem", ""), key, "PEM 形式ではありません"},
      {"unreadable", certificate, root ? folder.path() / "none.pem" : locked,
       "HTTPS の秘密鍵のファイル"},
  };
  for (const Case& c : kCases) {
    error.clear();
    EXPECT_FALSE(
        ReadTlsFiles(c.certificate, c.key, certificate_text, key_text, error))
        << c.name;
    EXPECT_THAT(error, HasSubstr(c.error)) << c.name;
  }
}

TEST(WebAddressText, NamesTheSchemeServed) {
  EXPECT_EQ(WebAddressText("127.0.0.1", 8443, true),
            "予定表を公開しました: https://127.0.0.1:8443/");
  EXPECT_EQ(WebAddressText("::1", 8080),
            "予定表を公開しました: http://[::1]:8080/");
}

}  // namespace
}  // namespace velta::http
