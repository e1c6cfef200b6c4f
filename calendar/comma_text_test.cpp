#include "calendar/comma_text.h"

#include <gtest/gtest.h>

namespace velta {
namespace {

TEST(CommaTextTest, Join) {
  struct Case {
    const char* name;
    std::vector<std::string_view> texts;
    std::string_view joined;
  } const kCases[] = {
      {"nothing", {}, ""},
      {"one-empty-text", {""}, "\"\""},
      {"two-empty-texts", {"", ""}, ","},
      {"plain", {"a", "b", "c"}, "a,b,c"},
      {"space-quotes", {"a b", "c"}, "\"a b\",c"},
      {"comma-quotes", {"a,b"}, "\"a,b\""},
      {"quote-doubled", {"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {"lone-quote", {"\""}, "\"\"\"\""},
      {"tab-is-control", {"a\tb"}, "\"a\tb\""},
      {"nul-is-control",
       {std::string_view("a\0b", 3)},
       std::string_view("\"a\0b\"", 5)},
      {"del-is-not-control", {"a\x7f"}, "a\x7f"},
      // 山田出張 in CP932: no byte of a double-byte character triggers quotes.
      {"sjis-plain",
       {"\x8e\x52\x93\x63\x8f\x6f\x92\xa3"},
       "\x8e\x52\x93\x63\x8f\x6f\x92\xa3"},
      // Full-width space U+3000 is 0x81 0x40: not a space byte.
      {"sjis-full-width-space", {"\x81\x40"}, "\x81\x40"},
      // A lead byte followed by '"' (broken text) is one character.
      {"lead-byte-swallows-quote", {"\x81\"x"}, "\x81\"x"},
      // A lead byte at the very end stands alone.
      {"trailing-lead-byte", {"a\x81"}, "a\x81"},
      {"sjis-then-space", {"\x8e\x52 x"}, "\"\x8e\x52 x\""},
      {"quote-after-sjis-doubled", {"\x8e\x52\"", "y"}, "\"\x8e\x52\"\"\",y"},
      {"quoted-lead-byte-keeps-quote", {"\x81\" \"x"}, "\"\x81\" \"\"x\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JoinCommaText(c.texts), c.joined);
  }
}

}  // namespace
}  // namespace velta
