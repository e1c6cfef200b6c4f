// Test helpers: CP932 bytes from UTF-8 literals and back (glibc iconv).
#ifndef VELTA_CALENDAR_CP932_FOR_TEST_H_
#define VELTA_CALENDAR_CP932_FOR_TEST_H_

#include <string>
#include <string_view>
#include <vector>

namespace velta::testing {

std::string Sjis(std::string_view utf8);
std::string Utf8(std::string_view cp932);
std::vector<std::string> SjisLines(const std::vector<std::string_view>& utf8);

}  // namespace velta::testing

#endif  // VELTA_CALENDAR_CP932_FOR_TEST_H_
