/*
 * Writes text for two contexts. For HTML, the five characters that could end text or a quoted
 * attribute value become character references. For query values, each byte outside the unreserved
 * set becomes %XX. Escaped is AppendEscaped into a fresh string.
 */
#include "server/http/html_text.h"

namespace velta::http {

void AppendEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
}

std::string Escaped(std::string_view text) {
  std::string out;
  // The input size is only a lower bound; each reference added grows the string past it.
  out.reserve(text.size());
  AppendEscaped(out, text);
  return out;
}

std::string QueryEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Reading as unsigned char keeps bytes of 0x80 and above positive, so c >> 4 indexes 8 to 15;
  // the byte 0xE6 becomes "%E6" and a space becomes "%20".
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                            c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace velta::http
