#ifndef VELTA_TRUST_FRAMED_MAC_H_
#define VELTA_TRUST_FRAMED_MAC_H_

#include <sodium.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "trust/folder_key.h"
#include "trust/sodium_init.h"

namespace velta {

using FolderMac = std::array<unsigned char, crypto_auth_hmacsha256_BYTES>;

// HMAC-SHA-256 keyed with the folder's key over parts whose boundaries are
// part of the message: a text goes in after its length, a number as fixed
// big-endian bytes, so no two different sequences of parts give the same
// bytes. The state is wiped when this object goes.
class FramedMac {
 public:
  explicit FramedMac(const FolderKey& key) {
    EnsureSodium();
    crypto_auth_hmacsha256_init(&state_, key.bytes.data(), key.bytes.size());
  }
  ~FramedMac() { sodium_memzero(&state_, sizeof state_); }
  FramedMac(const FramedMac&) = delete;
  FramedMac& operator=(const FramedMac&) = delete;

  // Its length as 8 bytes big-endian, then its bytes.
  void AddText(std::string_view text) {
    AddNumber(text.size(), 8);
    AddBytes(text);
  }
  // The lowest `bytes` bytes of `value`, big-endian.
  void AddNumber(std::uint64_t value, int bytes) {
    unsigned char out[8];
    for (int i = 0; i < bytes; ++i) {
      out[i] = static_cast<unsigned char>(value >> (8 * (bytes - 1 - i)));
    }
    Update(out, static_cast<std::size_t>(bytes));
  }
  // Bytes as they are (the last part of a message only).
  void AddBytes(std::string_view bytes) { Update(bytes.data(), bytes.size()); }

  FolderMac Finish() {
    FolderMac mac;
    crypto_auth_hmacsha256_final(&state_, mac.data());
    return mac;
  }

 private:
  void Update(const void* data, std::size_t size) {
    crypto_auth_hmacsha256_update(
        &state_, static_cast<const unsigned char*>(data), size);
  }

  crypto_auth_hmacsha256_state state_;
};

}  // namespace velta

#endif  // VELTA_TRUST_FRAMED_MAC_H_
