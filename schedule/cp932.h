#ifndef VELTA_SCHEDULE_CP932_H_
#define VELTA_SCHEDULE_CP932_H_

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

struct UConverter;

namespace velta {

// Text that code page 932 cannot hold. what() is a Japanese UTF-8 message
// that names the character, e.g. "文字「😀」(U+1F600) は Shift-JIS
// で表せません".
class EncodingError : public std::runtime_error {
 public:
  EncodingError(const std::string& message, char32_t character);
  // The offending code point; 0xFFFD for malformed UTF-8 input.
  char32_t character() const { return character_; }

 private:
  char32_t character_;
};

// Converts between code page 932 bytes, as Windows reads and writes them,
// and Unicode. Files and wire texts stay CP932; conversion happens only at
// the widget boundary and for collation. One object is not to be used by two
// threads at once.
class Cp932Converter {
 public:
  Cp932Converter();
  ~Cp932Converter();
  Cp932Converter(const Cp932Converter&) = delete;
  Cp932Converter& operator=(const Cp932Converter&) = delete;

  // Decodes bytes for display. Bytes that are no CP932 character become
  // U+FFFD; the result is always valid.
  std::string ToUtf8(std::string_view bytes);
  void ToUtf16(std::string_view bytes, std::u16string& out);
  // The same through ICU alone: ToUtf16 takes a table made from ICU for
  // texts of plain characters and ICU itself for any other text.
  void ToUtf16WithIcu(std::string_view bytes, std::u16string& out);
  // How many characters that table knows.
  static size_t TableCharacters();

  // Encodes UTF-8 text. Look-alike characters that Linux input methods
  // produce are first mapped to the ones CP932 holds (MapCp932LookAlike).
  // Throws EncodingError naming the first character CP932 still cannot hold,
  // or when the input is not valid UTF-8; never substitutes "?".
  std::string FromUtf8(std::string_view utf8);

 private:
  UConverter* decoder_;
  UConverter* encoder_;
};

// Shorthands that use a converter of their own.
std::string DecodeCp932(std::string_view bytes);
std::string EncodeCp932(std::string_view utf8);

// The character CP932 holds for a look-alike that a Linux input method
// types: U+301C WAVE DASH -> U+FF5E, U+2212 MINUS SIGN -> U+FF0D, U+2016 ->
// U+2225, U+2014 EM DASH -> U+2015, U+00A2/U+00A3/U+00AC -> U+FFE0/U+FFE1/
// U+FFE2. Any other code point is returned unchanged.
char32_t MapCp932LookAlike(char32_t c);

}  // namespace velta

#endif  // VELTA_SCHEDULE_CP932_H_
