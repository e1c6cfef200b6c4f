#include "schedule/cp932.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace velta {
namespace {

// ICU's name for Microsoft's code page 932 ("windows-31j"): 0x8160 is
// U+FF5E, 0x815F is U+FF3C, NEC row 13 and the IBM extensions as Windows
// maps them.
constexpr char kConverterName[] = "ibm-943_P15A-2003";
constexpr UChar kReplacement = 0xFFFD;

// Writes U+FFFD for every byte sequence that is not a CP932 character.
void SubstituteReplacement(const void*, UConverterToUnicodeArgs* args,
                           const char*, int32_t,
                           UConverterCallbackReason reason, UErrorCode* error) {
  if (reason > UCNV_IRREGULAR) return;
  *error = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, error);
}

UConverter* OpenConverter() {
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(kConverterName, &error);
  if (U_FAILURE(error)) {
    throw std::runtime_error(std::string("Shift-JIS の変換表を開けません: ") +
                             u_errorName(error));
  }
  return converter;
}

std::string ToUtf8(char32_t c) {
  char buffer[4];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(buffer, length, 4, static_cast<UChar32>(c), error);
  return error ? std::string("\uFFFD") : std::string(buffer, length);
}

std::string CodePointText(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

}  // namespace

EncodingError::EncodingError(const std::string& message, char32_t character)
    : std::runtime_error(message), character_(character) {}

char32_t MapCp932LookAlike(char32_t c) {
  switch (c) {
    case 0x301C:
      return 0xFF5E;
    case 0x2212:
      return 0xFF0D;
    case 0x2016:
      return 0x2225;
    case 0x2014:
      return 0x2015;
    case 0x00A2:
      return 0xFFE0;
    case 0x00A3:
      return 0xFFE1;
    case 0x00AC:
      return 0xFFE2;
    default:
      return c;
  }
}

Cp932Converter::Cp932Converter()
    : decoder_(OpenConverter()), encoder_(OpenConverter()) {
  UErrorCode error = U_ZERO_ERROR;
  ucnv_setToUCallBack(decoder_, SubstituteReplacement, nullptr, nullptr,
                      nullptr, &error);
  ucnv_setFromUCallBack(encoder_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr,
                        nullptr, &error);
}

Cp932Converter::~Cp932Converter() {
  ucnv_close(decoder_);
  ucnv_close(encoder_);
}

namespace {

// The UTF-16 unit of every character of one or two bytes, read once from
// ICU's converter: the converter is stateless, so a text made only of such
// characters decodes to their units one after the other. Zero marks bytes
// that are no character by themselves (lead bytes, unmapped bytes, and NUL,
// which goes through ICU with the rest); a text holding one goes through
// ICU as a whole.
class DecodeTable {
 public:
  static const DecodeTable& Get() {
    static const DecodeTable table;
    return table;
  }

  size_t Characters() const {
    return static_cast<size_t>(
        std::count_if(std::begin(single_), std::end(single_),
                      [](char16_t u) { return u != 0; }) +
        std::count_if(pairs_.begin(), pairs_.end(),
                      [](char16_t u) { return u != 0; }));
  }

  // Appends the units of `bytes` to `out` (sized for them); false when
  // `bytes` holds a sequence the table does not know.
  bool Decode(std::string_view bytes, char16_t* out, size_t& length) const {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto* const end = p + bytes.size();
    char16_t* o = out;
    while (p < end) {
      if (const char16_t unit = single_[*p]) {
        *o++ = unit;
        ++p;
        continue;
      }
      if (*p < 0x80 || end - p < 2) return false;
      const char16_t unit = pairs_[(*p - 0x80) * 256 + p[1]];
      if (unit == 0) return false;
      *o++ = unit;
      p += 2;
    }
    length = static_cast<size_t>(o - out);
    return true;
  }

 private:
  DecodeTable() : pairs_(128 * 256, 0) {
    UConverter* converter = OpenConverter();
    UErrorCode error = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr,
                        nullptr, &error);
    // Every byte, then every pair of a byte that is no character alone and
    // a byte of the trail range, each followed by LF, so that a sequence
    // the converter refuses cannot run into the next one. A unit counts
    // only when it is the one unit that came from the start of its
    // sequence. Pairs outside stay unknown, as they are no characters.
    FillSingles(converter);
    std::string bytes;
    for (int lead = 0x80; lead < 256; ++lead) {
      if (single_[lead] != 0) continue;
      for (int trail = kFirstTrail; trail <= kLastTrail; ++trail) {
        bytes += {static_cast<char>(lead), static_cast<char>(trail), '\n'};
      }
    }
    Decoded decoded(converter, bytes);
    ucnv_close(converter);
    for (size_t at = 0; at < bytes.size(); at += 3) {
      // The pair counts only when the converter took both bytes as one.
      if (decoded.Count(at + 1) != 0) continue;
      pairs_[(static_cast<uint8_t>(bytes[at]) - 0x80) * 256 +
             static_cast<uint8_t>(bytes[at + 1])] = decoded.Unit(at);
    }
  }

  static constexpr int kFirstTrail = 0x40;
  static constexpr int kLastTrail = 0xFC;

  // What the converter makes of `bytes`: per byte position, how many units
  // came from it and the first of them.
  class Decoded {
   public:
    Decoded(UConverter* converter, const std::string& bytes)
        : count_(bytes.size(), 0), first_(bytes.size(), 0) {
      std::vector<UChar> units(bytes.size());
      std::vector<int32_t> offsets(bytes.size(), -1);
      UChar* target = units.data();
      const char* source = bytes.data();
      UErrorCode error = U_ZERO_ERROR;
      ucnv_resetToUnicode(converter);
      ucnv_toUnicode(converter, &target, target + units.size(), &source,
                     source + bytes.size(), offsets.data(), true, &error);
      if (U_FAILURE(error)) return;  // nothing known: ICU decodes all
      for (UChar* u = units.data(); u < target; ++u) {
        const int32_t at = offsets[static_cast<size_t>(u - units.data())];
        if (at < 0) continue;
        if (count_[static_cast<size_t>(at)]++ == 0) {
          first_[static_cast<size_t>(at)] = *u;
        }
      }
    }
    int Count(size_t at) const { return count_[at]; }
    // The unit of the sequence at `at`, or 0 unless it gave exactly one.
    char16_t Unit(size_t at) const { return count_[at] == 1 ? first_[at] : 0; }

   private:
    std::vector<int> count_;
    std::vector<UChar> first_;
  };

  void FillSingles(UConverter* converter) {
    std::string bytes;
    for (int b = 1; b < 256; ++b) bytes += {static_cast<char>(b), '\n'};
    const Decoded decoded(converter, bytes);
    for (int b = 1; b < 256; ++b) {
      single_[b] = decoded.Unit(static_cast<size_t>(b - 1) * 2);
    }
  }

  char16_t single_[256] = {};
  std::vector<char16_t> pairs_;
};

}  // namespace

void Cp932Converter::ToUtf16(std::string_view bytes, std::u16string& out) {
  // A CP932 byte never yields more than one UTF-16 unit.
  out.resize(bytes.size());
  size_t length = 0;
  if (DecodeTable::Get().Decode(bytes, out.data(), length)) {
    out.resize(length);
    return;
  }
  ToUtf16WithIcu(bytes, out);
}

size_t Cp932Converter::TableCharacters() {
  return DecodeTable::Get().Characters();
}

void Cp932Converter::ToUtf16WithIcu(std::string_view bytes,
                                    std::u16string& out) {
  out.resize(bytes.size());
  if (bytes.empty()) return;
  for (;;) {
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length =
        ucnv_toUChars(decoder_, reinterpret_cast<UChar*>(out.data()),
                      static_cast<int32_t>(out.size()), bytes.data(),
                      static_cast<int32_t>(bytes.size()), &error);
    if (error == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<size_t>(length));
      continue;
    }
    out.resize(U_FAILURE(error) ? 0 : static_cast<size_t>(length));
    return;
  }
}

std::string Cp932Converter::ToUtf8(std::string_view bytes) {
  std::u16string utf16;
  ToUtf16(bytes, utf16);
  std::string utf8;
  utf8.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size();) {
    UChar32 c;
    U16_NEXT(utf16.data(), i, utf16.size(), c);
    utf8 += velta::ToUtf8(U_IS_SURROGATE(c) ? 0xFFFD : c);
  }
  return utf8;
}

std::string Cp932Converter::FromUtf8(std::string_view utf8) {
  std::u16string utf16;
  utf16.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(utf8.data()), i, utf8.size(), c);
    if (c < 0) {
      throw EncodingError("文字コードが正しくない文字が含まれています", 0xFFFD);
    }
    c = static_cast<UChar32>(MapCp932LookAlike(static_cast<char32_t>(c)));
    if (U_IS_BMP(c)) {
      utf16.push_back(static_cast<char16_t>(c));
    } else {
      utf16.push_back(static_cast<char16_t>(U16_LEAD(c)));
      utf16.push_back(static_cast<char16_t>(U16_TRAIL(c)));
    }
  }

  // Encodes one stretch of UTF-16; false when a character has no mapping.
  auto encode = [this](std::u16string_view text, std::string& out) {
    out.resize(text.size() * 2);
    if (text.empty()) return true;
    UErrorCode error = U_ZERO_ERROR;
    ucnv_resetFromUnicode(encoder_);
    const int32_t length =
        ucnv_fromUChars(encoder_, out.data(), static_cast<int32_t>(out.size()),
                        reinterpret_cast<const UChar*>(text.data()),
                        static_cast<int32_t>(text.size()), &error);
    if (U_FAILURE(error)) return false;
    out.resize(static_cast<size_t>(length));
    return true;
  };

  std::string bytes;
  if (encode(utf16, bytes)) return bytes;
  // Find the first character that fails on its own, to name it.
  for (size_t i = 0; i < utf16.size();) {
    const size_t start = i;
    UChar32 c;
    U16_NEXT(utf16.data(), i, utf16.size(), c);
    std::string piece;
    if (!encode(std::u16string_view(utf16).substr(start, i - start), piece)) {
      const auto character = static_cast<char32_t>(c);
      throw EncodingError("文字「" + velta::ToUtf8(character) + "」(" +
                              CodePointText(character) +
                              ") は Shift-JIS で表せません",
                          character);
    }
  }
  throw EncodingError("Shift-JIS に変換できない文字が含まれています", 0xFFFD);
}

std::string DecodeCp932(std::string_view bytes) {
  Cp932Converter converter;
  return converter.ToUtf8(bytes);
}

std::string EncodeCp932(std::string_view utf8) {
  Cp932Converter converter;
  return converter.FromUtf8(utf8);
}

}  // namespace velta
