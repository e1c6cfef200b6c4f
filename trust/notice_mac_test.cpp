/*
 * Tests notice MACs: a MAC verifies only when key, nonce, number and payload all match, and
 * malformed MACs are refused. Nonces must be 32 lowercase hex digits, with 100 of them all
 * distinct.
 */
#include "trust/notice_mac.h"

#include <gtest/gtest.h>

#include <set>

namespace velta {
namespace {

// Filling every byte with one value gives distinct, fixed keys for comparison.
FolderKey KeyOf(unsigned char fill) {
  FolderKey key;
  key.bytes.fill(fill);
  return key;
}

TEST(NoticeMacTest, OnlyTheSameKeyNonceNumberAndPayloadVerify) {
  const FolderKey key = KeyOf(1);
  const std::string nonce = NewConnectionNonce();
  const std::string payload = "+9,24,佐藤年休\r\n";
  const std::string mac = NoticeMac(key, nonce, 7, payload);
  ASSERT_EQ(mac.size(), kMacHexDigits);
  EXPECT_TRUE(VerifyNoticeMac(key, nonce, 7, payload, mac));

  std::string flipped = mac;
  // Changing one hex digit keeps the MAC well-formed but changes one decoded byte, so only the
  // constant-time comparison can refuse it.
  flipped[10] = flipped[10] == '0' ? '1' : '0';
  struct Case {
    const char* name;
    FolderKey key;
    std::string nonce;
    std::uint64_t number;
    std::string payload;
    std::string mac;
  } refused[] = {
      {"other-key", KeyOf(2), nonce, 7, payload, mac},
      {"other-connection", key, NewConnectionNonce(), 7, payload, mac},
      {"other-number", key, nonce, 8, payload, mac},
      {"other-payload", key, nonce, 7, "+9,24,佐藤午前半休\r\n", mac},
      {"payload-cut", key, nonce, 7, payload.substr(1), mac},
      {"mac-flipped", key, nonce, 7, payload, flipped},
      {"mac-truncated", key, nonce, 7, payload, mac.substr(0, 63)},
      {"mac-oversized", key, nonce, 7, payload, mac + "0"},
      {"mac-empty", key, nonce, 7, payload, ""},
      {"mac-not-hex", key, nonce, 7, payload, std::string(64, 'z')},
      // The nonce's length is part of the MAC: moving a byte between nonce
      // and payload does not give the same bytes.
      {"shifted", key, nonce + "+", 7, payload.substr(1), mac},
  };
  for (const Case& c : refused) {
    EXPECT_FALSE(
        VerifyNoticeMac(c.key, c.nonce, c.number, c.payload, c.mac))
        << c.name;
  }
}

TEST(NoticeMacTest, NoncesAreRandomHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    const std::string nonce = NewConnectionNonce();
    ASSERT_EQ(nonce.size(), kNonceHexDigits);
    // Only lowercase digits are accepted, matching what sodium_bin2hex writes.
    EXPECT_EQ(nonce.find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert(nonce);
  }
  // With 16 random bytes per nonce, any repeat among 100 would signal a broken random source.
  EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace velta
