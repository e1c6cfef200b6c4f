#ifndef VELTA_TRUST_PASSPHRASE_H_
#define VELTA_TRUST_PASSPHRASE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "trust/folder_key.h"

namespace velta {

// Secrets of the web side: the office's passphrase and the members' own
// passwords are kept only as Argon2id hashes, and a member's calendar feed
// is reached through an address derived from the folder's key.

// The fewest characters (code points, not bytes) a passphrase or password
// may have.
inline constexpr std::size_t kMinPassphraseCharacters = 8;

// Why `passphrase` cannot be used, as a Japanese text (UTF-8): it is empty,
// not UTF-8 (a browser could never send it), holds a NUL or control
// character, or is shorter than kMinPassphraseCharacters. Empty when it
// can be used.
std::string PassphraseProblem(std::string_view passphrase);

// The Argon2id hash of `passphrase` in libsodium's text form ("$argon2id$
// …"), salted with fresh random bytes, at the interactive cost. Throws
// std::runtime_error with a Japanese text when it cannot be made (too
// little memory).
std::string HashPassphrase(std::string_view passphrase);

// Whether `passphrase` is the one `hash` was made of. A hash that is not
// one of libsodium's text form is false.
bool VerifyPassphrase(std::string_view hash, std::string_view passphrase);

// Hexadecimal digits of a feed key.
inline constexpr std::size_t kFeedKeyHexDigits = 32;

// The secret of `member`'s calendar feed address: HMAC-SHA-256 under the
// folder's key over the text "velta feed 1", the member's name (UTF-8) and
// the address's generation, each part preceded by its length. Its first
// 16 bytes as 32 lowercase hexadecimal digits. A new folder key or a new
// generation makes another one.
std::string FeedKey(const FolderKey& key, std::string_view member,
                    std::uint32_t generation);

// Whether two feed keys are the same, compared in constant time. Texts of
// different lengths, and empty ones, are never the same.
bool SameFeedKey(std::string_view a, std::string_view b);

}  // namespace velta

#endif  // VELTA_TRUST_PASSPHRASE_H_
