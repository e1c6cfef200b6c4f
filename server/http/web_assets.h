#ifndef VELTA_SERVER_HTTP_WEB_ASSETS_H_
#define VELTA_SERVER_HTTP_WEB_ASSETS_H_

#include <optional>
#include <string_view>

namespace velta::http {

// A fixed file the pages link to: the web app manifest and the program
// icon, compiled into the program.
struct WebAsset {
  std::string_view content_type;
  std::string_view body;
  std::string_view etag;  // quoted; made from the bytes, so it never changes
                          // while the program runs
};

// The asset served at `path` (an exact path, no arguments), or nothing.
// An icon that was not made at build time is nothing.
std::optional<WebAsset> FindWebAsset(std::string_view path);

// Where the pages' heads point.
inline constexpr char kManifestPath[] = "/manifest.webmanifest";
inline constexpr char kSvgIconPath[] = "/velta.svg";
inline constexpr char kAppleTouchIconPath[] = "/apple-touch-icon.png";

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_WEB_ASSETS_H_
