#include "server/http/web_assets.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velta::http {

namespace embedded {
// Made at build time from client/app/velta.svg (web_icons.cpp); empty when
// the PNGs could not be rendered.
std::string_view IconSvg();
std::string_view IconPng192();
std::string_view IconPng512();
std::string_view AppleTouchIcon();
}  // namespace embedded

namespace {

// The colour of the pages' links and names: the browser's bar and the
// installed app's title bar.
constexpr char kThemeColour[] = "#1a4d8f";
constexpr char kBackground[] = "#f4f5f7";

struct Stored {
  std::string path;
  std::string content_type;
  std::string_view body;
  std::string owned;  // the body, when made here
  std::string etag;
};

std::string TagOf(std::string_view bytes) {
  uint64_t hash = 1469598103934665603u;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211u;
  }
  char tag[32];
  std::snprintf(tag, sizeof tag, "\"a%016llx\"",
                static_cast<unsigned long long>(hash));
  return tag;
}

std::string Manifest() {
  std::string icons;
  auto icon = [&](const char* src, const char* sizes, const char* type) {
    if (!icons.empty()) icons += ",";
    icons += std::string("\n    {\"src\": \"") + src + "\", \"sizes\": \"" +
             sizes + "\", \"type\": \"" + type + "\", \"purpose\": \"any\"}";
  };
  if (!embedded::IconPng192().empty()) {
    icon("/icon-192.png", "192x192", "image/png");
  }
  if (!embedded::IconPng512().empty()) {
    icon("/icon-512.png", "512x512", "image/png");
  }
  icon(kSvgIconPath, "any", "image/svg+xml");
  return std::string("{\n  \"name\": \"velta 予定表\",\n") +
         "  \"short_name\": \"velta\",\n"
         "  \"lang\": \"ja\",\n"
         "  \"start_url\": \"/\",\n"
         "  \"scope\": \"/\",\n"
         "  \"display\": \"standalone\",\n"
         "  \"theme_color\": \"" +
         kThemeColour + "\",\n  \"background_color\": \"" + kBackground +
         "\",\n  \"icons\": [" + icons + "\n  ]\n}\n";
}

const std::vector<Stored>& Assets() {
  static const std::vector<Stored> assets = [] {
    std::vector<Stored> list;
    auto add = [&](std::string path, std::string type, std::string_view body,
                   std::string owned = {}) {
      if (body.empty() && owned.empty()) return;
      Stored stored{std::move(path), std::move(type), body, std::move(owned),
                    ""};
      list.push_back(std::move(stored));
    };
    add(kManifestPath, "application/manifest+json", {}, Manifest());
    add(kSvgIconPath, "image/svg+xml", embedded::IconSvg());
    add("/icon-192.png", "image/png", embedded::IconPng192());
    add("/icon-512.png", "image/png", embedded::IconPng512());
    add(kAppleTouchIconPath, "image/png", embedded::AppleTouchIcon());
    for (Stored& stored : list) {
      if (!stored.owned.empty()) stored.body = stored.owned;
      stored.etag = TagOf(stored.body);
    }
    return list;
  }();
  return assets;
}

}  // namespace

std::optional<WebAsset> FindWebAsset(std::string_view path) {
  for (const Stored& stored : Assets()) {
    if (stored.path == path) {
      return WebAsset{stored.content_type, stored.body, stored.etag};
    }
  }
  return std::nullopt;
}

}  // namespace velta::http
