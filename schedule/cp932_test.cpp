/*
 * Tests Cp932Converter and the DecodeCp932 and EncodeCp932 shorthands against tables that pair
 * UTF-8 text with CP932 bytes. The tables cover exact round trips, duplicate codes that decode to
 * one character, look-alikes mapped on encoding, EncodingError for characters CP932 cannot hold,
 * replacement characters for bytes that are no character, and agreement between the fast decoding
 * table and ICU. Each table row has a name that is streamed into the failure message, so a failing
 * row can be found at once.
 */
#include "schedule/cp932.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace velta {
namespace {

// One row of a test table: a label printed on failure, the UTF-8 text and its CP932 bytes. The
// same shape serves the round-trip, decode-only and encode-only tables.
struct Mapping {
  const char* name;
  const char* utf8;
  const char* cp932;
};

// Characters that map both ways exactly as Windows maps them.
constexpr Mapping kRoundTrip[] = {
    {"ascii-backslash-tilde", "a\\~,", "a\\~,"},
    {"zenkaku", "山田午前半休",
     "\x8e\x52\x93\x63\x8c\xdf\x91\x4f\x94\xbc\x8b\x78"},
    {"hankaku-katakana", "ﾌｧｲﾙ", "\xcc\xa7\xb2\xd9"},
    {"fullwidth-tilde-0x8160", "～", "\x81\x60"},
    {"fullwidth-backslash-0x815f", "＼", "\x81\x5f"},
    {"horizontal-bar-0x815c", "―", "\x81\x5c"},
    {"fullwidth-minus-0x817c", "－", "\x81\x7c"},
    {"parallel-0x8161", "∥", "\x81\x61"},
    {"fullwidth-cent-pound-not", "￠￡￢", "\x81\x91\x81\x92\x81\xca"},
    {"nec-row13-circled-one", "①⑳", "\x87\x40\x87\x53"},
    {"nec-row13-roman-numeral", "Ⅰ", "\x87\x54"},
    {"ibm-extension-small-roman", "ⅰ", "\xfa\x40"},
    {"ibm-extension-kanji", "纊髙", "\xfa\x5c\xfb\xfc"},
    {"because-prefers-jis-row2", "∵≒", "\x81\xe6\x81\xe0"},
    {"hyo-second-byte-is-backslash", "表ソ", "\x95\x5c\x83\x5c"},
};

// Both directions are checked for every row, so a row here must be a pair where encoding and
// decoding are inverses. A row that decodes from a duplicate code belongs in the next test.
TEST(Cp932Test, RoundTripsAsWindowsDoes) {
  Cp932Converter converter;
  for (const Mapping& m : kRoundTrip) {
    EXPECT_EQ(converter.FromUtf8(m.utf8), m.cp932) << m.name;
    EXPECT_EQ(converter.ToUtf8(m.cp932), m.utf8) << m.name;
  }
}

// Every character here also appears in kRoundTrip with other bytes, for example 纊 encodes to FA 5C
// there. Only decoding is checked, because encoding the result gives those other bytes and not
// these.
TEST(Cp932Test, DecodesDuplicateCodesToTheSameCharacters) {
  const Mapping kCases[] = {
      {"nec-selected-ibm-kanji", "纊", "\xed\x40"},
      {"nec-selected-ibm-not-sign", "￢", "\xee\xf9"},
      {"ibm-roman-numeral", "Ⅰ", "\xfa\x4a"},
      {"nec-row13-nearly-equal", "≒", "\x87\x90"},
  };
  for (const Mapping& m : kCases) {
    EXPECT_EQ(DecodeCp932(m.cp932), m.utf8) << m.name;
  }
}

// Only encoding is checked. Decoding these bytes gives the CP932 character listed in kRoundTrip,
// such as ～ for 81 60, and not the look-alike that was typed.
TEST(Cp932Test, EncodesLinuxLookAlikesAsTheCharactersCp932Holds) {
  const Mapping kCases[] = {
      {"wave-dash", "〜", "\x81\x60"},
      {"minus-sign", "−", "\x81\x7c"},
      {"double-vertical", "‖", "\x81\x61"},
      {"em-dash", "—", "\x81\x5c"},
      {"cent", "¢", "\x81\x91"},
      {"pound", "£", "\x81\x92"},
      {"not", "¬", "\x81\xca"},
  };
  for (const Mapping& m : kCases) {
    EXPECT_EQ(EncodeCp932(m.utf8), m.cp932) << m.name;
  }
}

// Each case checks both the code point carried by the error and the whole what() text. ¥ is
// refused rather than mapped, because MapCp932LookAlike does not list U+00A5 and returns it
// unchanged.
TEST(Cp932Test, RefusesCharactersCp932CannotHoldAndNamesThem) {
  struct Case {
    const char* text;
    char32_t character;
    const char* message;
  };
  const Case kCases[] = {
      {"山田😀休み", 0x1F600, "文字「😀」(U+1F600) は Shift-JIS で表せません"},
      {"한", 0xD55C, "文字「한」(U+D55C) は Shift-JIS で表せません"},
      {"5,3,¥", 0xA5, "文字「¥」(U+00A5) は Shift-JIS で表せません"},
  };
  for (const Case& c : kCases) {
    try {
      EncodeCp932(c.text);
      // Reached only when nothing was thrown. An exception of any other type escapes the loop and
      // fails the test on its own.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const EncodingError& error) {
      EXPECT_EQ(error.character(), c.character);
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // A lead byte without its continuation is invalid UTF-8, and FromUtf8 reports that with
  // EncodingError too rather than substituting a character.
  EXPECT_THROW(EncodeCp932("\xe3\x81"), EncodingError);  // cut UTF-8
}

// Each byte that is no character becomes one replacement character. A lead byte followed by a
// space becomes one replacement and the space is kept, so the byte after a bad lead byte is not
// swallowed.
TEST(Cp932Test, InvalidBytesDecodeToReplacementCharacters) {
  const Mapping kCases[] = {
      {"lead-byte-before-space", "\xef\xbf\xbd ", "\x81\x20"},
      {"lead-byte-at-end", "a\xef\xbf\xbd", "a\x82"},
      {"unassigned-single-bytes", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd",
       "\x80\xa0\xfd"},
      {"empty", "", ""},
  };
  for (const Mapping& m : kCases) {
    EXPECT_EQ(DecodeCp932(m.cp932), m.utf8) << m.name;
  }
}

// The decoding table gives what ICU gives for every text of one and two
// bytes, and for texts that mix characters with bytes that are none.
TEST(Cp932Test, TheDecodingTableAgreesWithIcu) {
  // Every character of the code page, single bytes and pairs.
  EXPECT_GT(Cp932Converter::TableCharacters(), 7500u);
  Cp932Converter converter;
  std::u16string fast;
  std::u16string icu;
  std::string text;
  // b == -1 stands for the one-byte text, so the loops try 256 × 257 = 65,792 texts. Every lead
  // byte is therefore tried alone, at the end of a text, and before each possible second byte.
  for (int a = 0; a < 256; ++a) {
    for (int b = -1; b < 256; ++b) {
      text.assign(1, static_cast<char>(a));
      if (b >= 0) text += static_cast<char>(b);
      converter.ToUtf16(text, fast);
      converter.ToUtf16WithIcu(text, icu);
      // ASSERT stops at the first mismatch, so one bad table entry does not produce thousands of
      // failures.
      ASSERT_EQ(fast, icu) << a << " " << b;
    }
  }
  // A fixed seed makes every run build the same 2000 texts, so the round number in a failure
  // message points at a text that can be rebuilt.
  std::mt19937 random(3);
  // The pieces mix whole characters with bytes the earlier tests show are no characters (0x80,
  // 0xA0, 0xFD), a lone 0x81 lead byte and NUL. Joined at random, they put lead bytes in front of
  // other pieces' first bytes.
  const std::string pieces[] = {
      "a",        "\x82\xa0", "\x8e\x52", "\xb1",     "\x81",
      "\x80",     "\xa0",     "\xfd",     "\x85\x40", std::string(1, '\0'),
      "\xeb\x40", "\x81\x7f"};
  for (int round = 0; round < 2000; ++round) {
    text.clear();
    const int count = std::uniform_int_distribution<int>(1, 8)(random);
    for (int i = 0; i < count; ++i) {
      // The upper bound 11 must match the twelve pieces. A piece added without widening the range
      // is never picked.
      text += pieces[std::uniform_int_distribution<size_t>(0, 11)(random)];
    }
    converter.ToUtf16(text, fast);
    converter.ToUtf16WithIcu(text, icu);
    ASSERT_EQ(fast, icu) << "round " << round;
  }
}

}  // namespace
}  // namespace velta
