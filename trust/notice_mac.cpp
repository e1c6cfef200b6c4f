/*
 * Computes and checks change-notice MACs. Compute feeds FramedMac a fixed domain text, the
 * connection nonce and the notice number as framed parts, then the payload last. NoticeMac and
 * SignNotice turn the result into lowercase hex for sending, and VerifyNoticeMac decodes a
 * received hex MAC and compares it with a fresh Compute in constant time.
 */
#include "trust/notice_mac.h"

#include <sodium.h>

#include <array>

#include "schedule/list_change.h"
#include "trust/framed_mac.h"
#include "trust/sodium_init.h"

namespace velta {
namespace {

// The first framed part, so these MACs cannot equal a FramedMac over other messages under the same
// key that begin with a different text.
constexpr std::string_view kDomain = "velta notice 1";

using Mac = FolderMac;

Mac Compute(const FolderKey& key, std::string_view nonce, std::uint64_t number,
            std::string_view payload) {
  FramedMac mac(key);
  mac.AddText(kDomain);
  mac.AddText(nonce);
  mac.AddNumber(number, 8);
  // Added unframed as the last part: all earlier parts are length-prefixed or of fixed width, so
  // where the payload starts is fixed.
  mac.AddBytes(payload);
  return mac.Finish();
}

}  // namespace

std::string NewConnectionNonce() {
  EnsureSodium();
  // 32 hex digits come from 16 random bytes.
  unsigned char bytes[kNonceHexDigits / 2];
  randombytes_buf(bytes, sizeof bytes);
  char hex[kNonceHexDigits + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return std::string(hex, kNonceHexDigits);
}

std::string NoticeMac(const FolderKey& key, std::string_view nonce,
                      std::uint64_t number, std::string_view payload) {
  const Mac mac = Compute(key, nonce, number, payload);
  // The extra byte holds the NUL that sodium_bin2hex writes; the returned string drops it.
  char hex[kMacHexDigits + 1];
  sodium_bin2hex(hex, sizeof hex, mac.data(), mac.size());
  return std::string(hex, kMacHexDigits);
}

std::string SignNotice(const FolderKey& key, std::string_view nonce,
                       std::uint64_t number, std::string_view payload) {
  return EncodeSignedNotice(number, NoticeMac(key, nonce, number, payload),
                            payload);
}

bool VerifyNoticeMac(const FolderKey& key, std::string_view nonce,
                     std::uint64_t number, std::string_view payload,
                     std::string_view mac) {
  // A MAC of the wrong length is refused before decoding.
  if (mac.size() != kMacHexDigits) return false;
  Mac given;
  std::size_t decoded = 0;
  const char* end = nullptr;
  // No characters are ignored, so any non-hex character stops decoding before `end` reaches the
  // end of `mac`.
  if (sodium_hex2bin(given.data(), given.size(), mac.data(), mac.size(),
                     nullptr, &decoded, &end) != 0 ||
      decoded != given.size() || end != mac.data() + mac.size()) {
    return false;
  }
  const Mac expected = Compute(key, nonce, number, payload);
  // An HMAC-SHA-256 MAC is 32 bytes, matching crypto_verify_32, which compares in constant time.
  return crypto_verify_32(given.data(), expected.data()) == 0;
}

}  // namespace velta
