/*
 * ListDigest fingerprints a list as a multiset of lines. Each line's 128-bit keyed SipHash from
 * libsodium is added to, or subtracted from, two 64-bit sums, and a line count is kept alongside.
 * Because unsigned arithmetic wraps, the order of lines never matters, and removing a line exactly
 * undoes adding it. Bytes and FromBytes store the three fields as 24 bytes. Of initialises
 * libsodium before hashing; Add and Remove expect that to have happened already.
 */
#include "server/journal/list_digest.h"

#include <sodium.h>

#include <cstring>

#include "trust/sodium_init.h"

namespace velta {

namespace {

// A fixed key: the digest tells lists apart, it proves nothing.
constexpr unsigned char kDigestKey[crypto_shorthash_siphashx24_KEYBYTES] = {
    'v', 'e', 'l', 't', 'a', ' ', 'l', 'i', 's', 't', ' ', 'l', 'i', 'n', 'e', 's'};

}  // namespace

// For example, Add("x") then Remove("x") leaves low, high and count as they were, since each sum
// works modulo 2^64.
void ListDigest::Move(std::string_view line, int sign) {
  unsigned char hash[crypto_shorthash_siphashx24_BYTES];
  crypto_shorthash_siphashx24(
      hash, reinterpret_cast<const unsigned char*>(line.data()), line.size(),
      kDigestKey);
  std::uint64_t parts[2];
  std::memcpy(parts, hash, sizeof(parts));
  if (sign > 0) {
    low += parts[0];
    high += parts[1];
    ++count;
  } else {
    low -= parts[0];
    high -= parts[1];
    --count;
  }
}

void ListDigest::Add(const LineList& lines) {
  for (const std::string& line : lines) Add(std::string_view(line));
}

void ListDigest::Remove(const LineList& lines) {
  for (const std::string& line : lines) Remove(std::string_view(line));
}

ListDigest ListDigest::Of(const LineList& lines) {
  EnsureSodium();
  ListDigest digest;
  digest.Add(lines);
  return digest;
}

// Fields are copied in host byte order, in the order low, high, count; FromBytes rejects any
// length other than 24.
std::string ListDigest::Bytes() const {
  std::string bytes(24, '\0');
  std::memcpy(bytes.data(), &low, 8);
  std::memcpy(bytes.data() + 8, &high, 8);
  std::memcpy(bytes.data() + 16, &count, 8);
  return bytes;
}

std::optional<ListDigest> ListDigest::FromBytes(std::string_view bytes) {
  if (bytes.size() != 24) return std::nullopt;
  ListDigest digest;
  std::memcpy(&digest.low, bytes.data(), 8);
  std::memcpy(&digest.high, bytes.data() + 8, 8);
  std::memcpy(&digest.count, bytes.data() + 16, 8);
  return digest;
}

}  // namespace velta
