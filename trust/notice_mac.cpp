#include "trust/notice_mac.h"

#include <sodium.h>

#include <array>

#include "schedule/list_change.h"
#include "trust/sodium_init.h"

namespace velta {
namespace {

constexpr std::string_view kDomain = "velta notice 1";

using Mac = std::array<unsigned char, crypto_auth_hmacsha256_BYTES>;

Mac Compute(const FolderKey& key, std::string_view nonce, std::uint64_t number,
            std::string_view payload) {
  EnsureSodium();
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key.bytes.data(), key.bytes.size());
  const auto update = [&state](const void* data, std::size_t size) {
    crypto_auth_hmacsha256_update(
        &state, static_cast<const unsigned char*>(data), size);
  };
  // Each part is preceded by its length, so no two different messages
  // give the same bytes.
  for (std::string_view part : {kDomain, nonce}) {
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) {
      length[i] = static_cast<unsigned char>(
          static_cast<std::uint64_t>(part.size()) >> (56 - 8 * i));
    }
    update(length, sizeof length);
    update(part.data(), part.size());
  }
  unsigned char counter[8];
  for (int i = 0; i < 8; ++i) {
    counter[i] = static_cast<unsigned char>(number >> (56 - 8 * i));
  }
  update(counter, sizeof counter);
  update(payload.data(), payload.size());
  Mac mac;
  crypto_auth_hmacsha256_final(&state, mac.data());
  sodium_memzero(&state, sizeof state);
  return mac;
}

}  // namespace

std::string NewConnectionNonce() {
  EnsureSodium();
  unsigned char bytes[kNonceHexDigits / 2];
  randombytes_buf(bytes, sizeof bytes);
  char hex[kNonceHexDigits + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return std::string(hex, kNonceHexDigits);
}

std::string NoticeMac(const FolderKey& key, std::string_view nonce,
                      std::uint64_t number, std::string_view payload) {
  const Mac mac = Compute(key, nonce, number, payload);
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
  if (mac.size() != kMacHexDigits) return false;
  Mac given;
  std::size_t decoded = 0;
  const char* end = nullptr;
  if (sodium_hex2bin(given.data(), given.size(), mac.data(), mac.size(),
                     nullptr, &decoded, &end) != 0 ||
      decoded != given.size() || end != mac.data() + mac.size()) {
    return false;
  }
  const Mac expected = Compute(key, nonce, number, payload);
  return crypto_verify_32(given.data(), expected.data()) == 0;
}

}  // namespace velta
