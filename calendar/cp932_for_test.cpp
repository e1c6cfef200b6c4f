/*
 * Converts test strings between UTF-8 and CP932 with iconv. Each conversion opens and closes its
 * own descriptor, and throws std::runtime_error when the descriptor cannot be opened or the
 * conversion fails.
 */
#include "calendar/cp932_for_test.h"

#include <iconv.h>

#include <stdexcept>

namespace velta::testing {
namespace {

std::string Convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv");
  // Sized at twice the input plus 8 bytes for a single iconv call; the unused tail is trimmed
  // afterwards.
  std::string out(in.size() * 2 + 8, '\0');
  char* in_ptr = const_cast<char*>(in.data());
  size_t in_left = in.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  const size_t rc = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("iconv failed");
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

std::string Sjis(std::string_view utf8) {
  return Convert("CP932", "UTF-8", utf8);
}

std::string Utf8(std::string_view cp932) {
  return Convert("UTF-8", "CP932", cp932);
}

std::vector<std::string> SjisLines(const std::vector<std::string_view>& utf8) {
  std::vector<std::string> lines;
  for (const auto line : utf8) lines.push_back(Sjis(line));
  return lines;
}

}  // namespace velta::testing
