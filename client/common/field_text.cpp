/*
 * Thin wrappers over the CP932 codec that move user text between UTF-8 for display and CP932 for
 * file lines, plus the comma check for typed fields.
 */
#include "client/common/field_text.h"

#include "schedule/cp932.h"

namespace velta {

bool HoldsComma(std::string_view utf8) {
  return utf8.find(',') != std::string_view::npos;
}

std::string ToFileText(std::string_view utf8) { return EncodeCp932(utf8); }

std::string ToDisplayText(std::string_view cp932) { return DecodeCp932(cp932); }

// One converter serves the whole list, and the result keeps the input's order and count.
std::vector<std::string> ToDisplayLines(const LineList& lines) {
  Cp932Converter converter;
  std::vector<std::string> shown;
  shown.reserve(lines.size());
  for (const std::string& line : lines) shown.push_back(converter.ToUtf8(line));
  return shown;
}

}  // namespace velta
