/*
 * Screens, hashes and verifies passphrases with libsodium's Argon2id text form, and derives and
 * compares calendar feed keys. HashPassphrase produces the stored text that VerifyPassphrase later
 * checks a login against. FeedKey MACs a domain text, a member name and a generation under a
 * folder key, and keeps 16 bytes as hex for SameFeedKey to compare in constant time.
 */
#include "trust/passphrase.h"

#include <sodium.h>

#include <array>
#include <optional>
#include <stdexcept>

#include "trust/framed_mac.h"
#include "trust/sodium_init.h"

namespace velta {
namespace {

// Changing this text changes every feed key, and so every subscribed feed address.
constexpr std::string_view kFeedDomain = "velta feed 1";

// The number of code points of `text`, or nothing when it is not UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
std::optional<std::size_t> CodePoints(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++count) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
      length = 1;
      value = lead;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
      length = 2;
      value = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
      length = 3;
      value = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
      length = 4;
      value = lead & 0x07;
    } else {
      return std::nullopt;
    }
    // A sequence cut short by the end of the text is refused: a three-byte lead with only 2 bytes
    // left fails here.
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return std::nullopt;
      value = (value << 6) | (next & 0x3f);
    }
    // Overlong and surrogate values show only after decoding: ED A0 80 yields 0xd800 and is
    // refused, and F4 90 80 80 yields 0x110000, past the last code point.
    if ((length == 3 &&
         (value < 0x800 || (value >= 0xd800 && value <= 0xdfff))) ||
        (length == 4 && (value < 0x10000 || value > 0x10ffff))) {
      return std::nullopt;
    }
    i += length;
  }
  return count;
}

}  // namespace

std::string PassphraseProblem(std::string_view passphrase) {
  if (passphrase.empty()) return "空の合言葉やパスワードは使えません。";
  const std::optional<std::size_t> characters = CodePoints(passphrase);
  if (!characters) {
    return "UTF-8 の文字として読めないバイトがあります。";
  }
  // Once the text is known to be UTF-8, every byte below 0x80 is an ASCII character, so a plain
  // byte scan finds NUL, tab and DEL.
  for (const char c : passphrase) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      return "制御文字（タブなど）は使えません。";
    }
  }
  // Counted in code points: seven kana take 21 bytes but are still 7 characters, too few.
  if (*characters < kMinPassphraseCharacters) {
    return "短すぎます。" + std::to_string(kMinPassphraseCharacters) +
           " 文字以上にしてください。";
  }
  return {};
}

std::string HashPassphrase(std::string_view passphrase) {
  EnsureSodium();
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(hash, passphrase.data(), passphrase.size(),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    throw std::runtime_error(
        "合言葉を暗号化して保存する形にできません（メモリが足りません）");
  }
  return std::string(hash);
}

bool VerifyPassphrase(std::string_view hash, std::string_view passphrase) {
  EnsureSodium();
  // libsodium reads the hash as a NUL-terminated text of less than
  // crypto_pwhash_STRBYTES bytes.
  if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES ||
      hash.find('\0') != std::string_view::npos) {
    return false;
  }
  // The copy supplies the terminator that a string_view does not promise.
  const std::string terminated(hash);
  return crypto_pwhash_str_verify(terminated.c_str(), passphrase.data(),
                                  passphrase.size()) == 0;
}

std::string FeedKey(const FolderKey& key, std::string_view member,
                    std::uint32_t generation) {
  FramedMac framed(key);
  framed.AddText(kFeedDomain);
  framed.AddText(member);
  framed.AddNumber(generation, 4);
  FolderMac mac = framed.Finish();
  // One extra byte holds the NUL that sodium_bin2hex writes, and only the first 16 bytes of the
  // MAC are encoded.
  char hex[kFeedKeyHexDigits + 1];
  sodium_bin2hex(hex, sizeof hex, mac.data(), kFeedKeyHexDigits / 2);
  // Clears the whole MAC from the stack, including the bytes left out of the key.
  sodium_memzero(mac.data(), mac.size());
  return std::string(hex, kFeedKeyHexDigits);
}

bool SameFeedKey(std::string_view a, std::string_view b) {
  EnsureSodium();
  return !a.empty() && a.size() == b.size() &&
         sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace velta
