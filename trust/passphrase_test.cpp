/*
 * Tests passphrase screening, salted Argon2id hashing and verification, and the derivation and
 * constant-time comparison of feed keys.
 */
#include "trust/passphrase.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <set>

namespace velta {
namespace {

TEST(PassphraseTest, AHashVerifiesOnlyItsOwnPassphrase) {
  const std::string hash = HashPassphrase("月曜の朝は会議室");
  // rfind at position 0 can only match at the start, so this checks the prefix; the next line
  // checks that the passphrase is not kept in plain text.
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
  EXPECT_EQ(hash.find("月曜"), std::string::npos);
  EXPECT_TRUE(VerifyPassphrase(hash, "月曜の朝は会議室"));
  // A passphrase missing its last character, one with a trailing space and an empty one must each
  // fail.
  EXPECT_FALSE(VerifyPassphrase(hash, "月曜の朝は会議"));
  EXPECT_FALSE(VerifyPassphrase(hash, "月曜の朝は会議室 "));
  EXPECT_FALSE(VerifyPassphrase(hash, ""));
  // Salted: the same passphrase hashes differently each time, and both
  // hashes verify it.
  const std::string again = HashPassphrase("月曜の朝は会議室");
  EXPECT_NE(again, hash);
  EXPECT_TRUE(VerifyPassphrase(again, "月曜の朝は会議室"));
}

TEST(PassphraseTest, MalformedHashesVerifyNothing) {
  const std::string hash = HashPassphrase("password");
  // Cases: empty, plain text, the hash cut by one byte or to 20, too long for libsodium's buffer,
  // a NUL inside, and a well-formed header with no salt or hash.
  const std::string cases[] = {
      "",
      "password",  // the passphrase itself where its hash belongs
      hash.substr(0, hash.size() - 1),
      hash.substr(0, 20),
      hash + std::string(200, 'A'),
      std::string(hash).insert(10, 1, '\0'),
      "$argon2id$v=19$m=65536,t=2,p=1$$",
  };
  for (const std::string& malformed : cases) {
    EXPECT_FALSE(VerifyPassphrase(malformed, "password")) << malformed;
  }
}

TEST(PassphraseTest, ProblemsOfPassphrasesAreNamed) {
  struct Case {
    std::string passphrase;
    const char* problem;  // a part of the text; empty: usable
  } cases[] = {
      {"", "空"},
      {"1234567", "8 文字以上"},
      {"12345678", ""},
      {"あいうえおかき", "8 文字以上"},  // 21 bytes, 7 characters
      {"あいうえおかきく", ""},
      {"pass word", ""},
      {"pass\tword", "制御文字"},
      {std::string("pass\0word", 9), "制御文字"},
      {"password\x7f", "制御文字"},
      {"\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8", "UTF-8"},  // CP932
      {"password\xc0\xaf", "UTF-8"},                          // overlong "/"
      {"password\xed\xa0\x80", "UTF-8"},                      // a surrogate
      {"password\xe3\x81", "UTF-8"},                          // cut short
  };
  for (const Case& c : cases) {
    const std::string problem = PassphraseProblem(c.passphrase);
    // An empty expected part means the passphrase must be accepted with an empty problem text.
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "") << c.passphrase;
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos)
          << c.passphrase << ": " << problem;
    }
  }
}

FolderKey KeyOf(unsigned char fill) {
  FolderKey key;
  key.bytes.fill(fill);
  return key;
}

// The feed address must stay the same across versions of the program, or
// every calendar that subscribed to it stops updating: its bytes are
// spelled out here once more.
TEST(FeedKeyTest, IsTheMacOfTheLengthPrefixedPartsCutTo32Digits) {
  const FolderKey key = KeyOf(7);
  std::string message;
  // Writes a length as 8 big-endian bytes, seven zeros then the size, which holds for sizes below
  // 256: 12 gives 00 00 00 00 00 00 00 0C.
  const auto length = [&message](std::size_t size) {
    message += std::string(7, '\0');
    message += static_cast<char>(size);
  };
  length(12);
  message += "velta feed 1";
  // 山田 is two three-byte characters in UTF-8, hence 6.
  length(6);
  message += "山田";
  // 258 is 0x0102, and the generation goes in as 4 big-endian bytes with no length before it.
  message += std::string("\x00\x00\x01\x02", 4);  // generation 258
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256(mac,
                         reinterpret_cast<const unsigned char*>(message.data()),
                         message.size(), key.bytes.data());
  char hex[33];
  // The first 16 of the MAC's bytes become 32 lowercase hex digits plus a NUL.
  sodium_bin2hex(hex, sizeof hex, mac, 16);
  EXPECT_EQ(FeedKey(key, "山田", 258), hex);
}

TEST(FeedKeyTest, EveryPartMakesAnotherKey) {
  // Each key after the first changes one input of keys[0], including an empty member and
  // generation 0.
  const std::string keys[] = {
      FeedKey(KeyOf(1), "山田", 1), FeedKey(KeyOf(2), "山田", 1),
      FeedKey(KeyOf(1), "山田", 2), FeedKey(KeyOf(1), "山田太郎", 1),
      FeedKey(KeyOf(1), "", 1),     FeedKey(KeyOf(1), "山田", 0),
  };
  // The set keeps every key only if all six differ.
  EXPECT_EQ(std::set<std::string>(std::begin(keys), std::end(keys)).size(),
            std::size(keys));
  for (const std::string& key : keys) {
    EXPECT_EQ(key.size(), kFeedKeyHexDigits);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  // Derivation is deterministic: the same inputs give keys[0] again.
  EXPECT_EQ(FeedKey(KeyOf(1), "山田", 1), keys[0]);
}

TEST(FeedKeyTest, SameFeedKeyWantsEveryByteAndTheLength) {
  const std::string key = FeedKey(KeyOf(3), "佐藤", 1);
  std::string last = key;
  // Flipping the last digit between '0' and '1' always yields a different key of the same length.
  last.back() = last.back() == '0' ? '1' : '0';
  EXPECT_TRUE(SameFeedKey(key, std::string(key)));
  EXPECT_FALSE(SameFeedKey(key, last));
  // A prefix and an extension must fail even though every shared byte matches.
  EXPECT_FALSE(SameFeedKey(key, key.substr(0, 31)));
  EXPECT_FALSE(SameFeedKey(key, key + "0"));
  EXPECT_FALSE(SameFeedKey("", ""));
}

}  // namespace
}  // namespace velta
