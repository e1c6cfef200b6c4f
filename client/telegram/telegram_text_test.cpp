/*
 * Table tests of the telegram text rules: the two member forms at edge times, the origin line
 * against a small addr.dat of two dotted addresses and one host name, which characters count as
 * blank, and CP932 prefixes at and across the bound.
 */
#include "client/telegram/telegram_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <string>

namespace velta {
namespace {

TEST(TelegramTextTest, ComposesTheMemberForms) {
  struct Case {
    const char* name;
    TimeOfDay time;
    const char* own_name;
    const char* text;
    const char* expected;
  };
  // The hour is never padded, so midnight is "0:00:00"; with an empty own name "pc01" stands in
  // and the text runs straight into "とのことです".
  const Case kCases[] = {
      {"own-name",
       {9, 5, 7},
       "山田",
       "会議室へ",
       "9:05:07 山田 さんから 会議室へ とのことです"},
      {"host-name-without-own-name",
       {9, 5, 7},
       "",
       "会議室へ",
       "9:05:07 pc01 さんから 会議室へとのことです"},
      {"midnight",
       {0, 0, 0},
       "abe",
       "x",
       "0:00:00 abe さんから x とのことです"},
      {"two-digit-hour",
       {23, 59, 59},
       "",
       "y",
       "23:59:59 pc01 さんから yとのことです"},
  };
  for (const Case& c : kCases) {
    const std::string composed =
        ComposeMemberTelegram(c.time, c.own_name, "pc01", c.text);
    EXPECT_EQ(composed, c.expected) << c.name;
  }
}

TEST(TelegramTextTest, TheOriginSaysWhereTheNamedSenderShouldBe) {
  // abe's address "pc-abe" is a host name, so a telegram naming abe is not flagged whatever
  // address it came from.
  const std::vector<std::string> names = {"山田", "伊藤", "abe"};
  const std::vector<std::string> addresses = {"192.168.1.5", "192.168.1.7",
                                              "pc-abe"};
  const std::string warn = "。送信元に注意してください）";
  struct Case {
    const char* name;
    std::string telegram;
    std::string address;
    std::string origin;
  } cases[] = {
      {"member-at-home", "9:05:07 山田 さんから 会議 とのことです",
       "192.168.1.5", "送信元: 192.168.1.5"},
      {"member-elsewhere", "9:05:07 山田 さんから 会議 とのことです",
       "192.168.1.9",
       "送信元: 192.168.1.9（addr.dat の 山田 のアドレス 192.168.1.5 とは違い"
       "ます" + warn},
      {"unknown-name", "9:05:07 社長 さんから 至急 とのことです", "192.168.1.9",
       "送信元: 192.168.1.9（社長 は addr.dat にない名前です" + warn},
      {"host-name-not-compared", "9:05:07 abe さんから x とのことです",
       "192.168.1.9", "送信元: 192.168.1.9"},
      {"server", "9:05:07 サーバーから 保存 とのことです", "192.168.1.2",
       "送信元: 192.168.1.2"},
      {"not-the-server", "9:05:07 サーバーから 保存 とのことです",
       "192.168.1.9",
       "送信元: 192.168.1.9（サーバー 192.168.1.2 からではありません" + warn},
      {"no-name", "ただの文", "192.168.1.9", "送信元: 192.168.1.9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TelegramOrigin(c.telegram, c.address, names, addresses,
                             "192.168.1.2"),
              c.origin)
        << c.name;
  }
  // A server named by host name is not compared.
  EXPECT_EQ(TelegramOrigin("9:05:07 サーバーから x とのことです", "10.0.0.1",
                           names, addresses, "server"),
            "送信元: 10.0.0.1");
}

TEST(TelegramTextTest, BlankMessages) {
  struct Case {
    const char* text;
    bool blank;
  };
  const Case kCases[] = {
      {"", true},         {" ", true},  {"\u3000 \t", true},
      {"\r\n", true},     {"a", false}, {" 会議 ", false},
      {"\u3000x", false}, {"　", true}, {"，", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(IsBlankTelegram(c.text), c.blank) << '"' << c.text << '"';
  }
}

TEST(TelegramTextTest, Cp932PrefixNeverEndsInsideACharacter) {
  // "亜" is 0x88 0x9F: its trail byte has the value of a lead byte, so the
  // boundaries are only right when counted from the start.
  const std::string a = "\x88\x9F";
  const std::string kana = "\xB1";  // half-width katakana: one byte
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t max;
    std::size_t expected;
  };
  // trail-looks-like-lead: eight bytes, bound 5, pairs end at 2 and 4 and a third would reach 6,
  // so 4; half-width-kana: each 0xB1 is one byte, then the pair would reach 4 over 3, so 2;
  // whole-text: 3 bytes within 4 are kept unscanned; zero: no character fits.
  const Case kCases[] = {
      {"short-text-whole", "abc", 4, 3},
      {"ascii-cut", "abcdef", 4, 4},
      {"double-byte-at-boundary", a + a + a, 4, 4},
      {"double-byte-across-boundary", "x" + a + a, 4, 3},
      {"trail-looks-like-lead", a + a + a + a, 5, 4},
      {"half-width-kana-single", kana + kana + a, 3, 2},
      {"whole-text-with-lone-lead-kept", "ab\x88", 4, 3},
      {"zero", a, 0, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Cp932PrefixLength(c.bytes, c.max), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace velta
