#ifndef VELTA_TRUST_NOTICE_MAC_H_
#define VELTA_TRUST_NOTICE_MAC_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "trust/folder_key.h"

namespace velta {

// A change notice proves that its sender holds the folder's key with an
// HMAC-SHA-256 over the connection's nonce (which the server gives each
// connection in its greeting), the notice's number on that connection and
// the notice's payload. A notice recorded on one connection therefore
// fails on any other, and a number the server has seen on this connection
// cannot come again.

// Hexadecimal digits of a nonce and of a MAC.
inline constexpr std::size_t kNonceHexDigits = 32;
inline constexpr std::size_t kMacHexDigits = 64;

// A new nonce from the kernel's random source, as hexadecimal digits.
std::string NewConnectionNonce();

// The MAC, as 64 lowercase hexadecimal digits.
std::string NoticeMac(const FolderKey& key, std::string_view nonce,
                      std::uint64_t number, std::string_view payload);

// The whole signed notice "A:" … (schedule/list_change.h) of `payload`,
// numbered `number` on the connection greeted with `nonce`.
std::string SignNotice(const FolderKey& key, std::string_view nonce,
                       std::uint64_t number, std::string_view payload);

// Whether `mac` (as sent) is the MAC of the rest; compared in constant
// time. A MAC of the wrong length or with other characters is false.
bool VerifyNoticeMac(const FolderKey& key, std::string_view nonce,
                     std::uint64_t number, std::string_view payload,
                     std::string_view mac);

}  // namespace velta

#endif  // VELTA_TRUST_NOTICE_MAC_H_
