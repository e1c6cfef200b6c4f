#ifndef VELTA_SERVER_HTTP_HTML_TEXT_H_
#define VELTA_SERVER_HTTP_HTML_TEXT_H_

#include <string>
#include <string_view>

namespace velta::http {

// Appends `text` with & < > " ' written as character references, so it
// stays text in element content and in quoted attribute values.
void AppendEscaped(std::string& out, std::string_view text);
std::string Escaped(std::string_view text);

// Percent-encodes everything but unreserved characters, for a query value.
std::string QueryEncoded(std::string_view text);

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_HTML_TEXT_H_
