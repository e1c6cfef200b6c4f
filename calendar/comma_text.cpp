#include "calendar/comma_text.h"

namespace velta {
namespace {

// Length of the character at `pos`: 2 for a lead byte followed by another
// byte, else 1.
size_t CharLength(std::string_view text, size_t pos) {
  if (IsShiftJisLeadByte(static_cast<unsigned char>(text[pos])) &&
      pos + 1 < text.size()) {
    return 2;
  }
  return 1;
}

bool NeedsQuotes(std::string_view text) {
  for (size_t pos = 0; pos < text.size(); pos += CharLength(text, pos)) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte <= ' ' || byte == '"' || byte == ',') return true;
  }
  return false;
}

void AppendQuoted(std::string_view text, std::string& out) {
  out += '"';
  // Runs up to and including each quote character, which is doubled.
  size_t run = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = CharLength(text, pos);
    pos += length;
    if (length == 1 && text[pos - 1] == '"') {
      out.append(text, run, pos - run);
      out += '"';
      run = pos;
    }
  }
  out.append(text, run, text.size() - run);
  out += '"';
}

}  // namespace

std::string JoinCommaText(const std::vector<std::string_view>& texts) {
  if (texts.size() == 1 && texts.front().empty()) return "\"\"";
  size_t size = texts.size();
  for (const std::string_view text : texts) size += text.size() + 2;
  std::string out;
  out.reserve(size);
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    if (NeedsQuotes(texts[i])) {
      AppendQuoted(texts[i], out);
    } else {
      out += texts[i];
    }
  }
  return out;
}

}  // namespace velta
