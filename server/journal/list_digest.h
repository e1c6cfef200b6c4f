#ifndef VELTA_SERVER_JOURNAL_LIST_DIGEST_H_
#define VELTA_SERVER_JOURNAL_LIST_DIGEST_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "schedule/line_list.h"

namespace velta {

// What tells one list from another, whatever the order of its lines: the
// sums of a keyed 128-bit hash of every line, and the count of lines. A
// change moves it by the lines it adds and removes alone, so the digest of
// a long list is kept up to date at the cost of the change.
struct ListDigest {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::uint64_t count = 0;

  void Add(std::string_view line) { Move(line, +1); }
  void Remove(std::string_view line) { Move(line, -1); }
  void Add(const LineList& lines);
  void Remove(const LineList& lines);

  // 24 bytes, for the journal.
  std::string Bytes() const;
  static std::optional<ListDigest> FromBytes(std::string_view bytes);

  static ListDigest Of(const LineList& lines);
  friend bool operator==(const ListDigest&, const ListDigest&) = default;

 private:
  void Move(std::string_view line, int sign);
};

}  // namespace velta

#endif  // VELTA_SERVER_JOURNAL_LIST_DIGEST_H_
