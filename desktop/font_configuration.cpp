#include "desktop/font_configuration.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace velta {

FcConfig* LoadFontConfiguration() {
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return nullptr;
  // A null name reads FONTCONFIG_FILE or the system's fonts.conf, with
  // everything it includes. Without the file nothing is loaded and no cache
  // folder is known: fontconfig's own load then says so, once.
  bool usable = FcConfigParseAndLoad(config, nullptr, FcFalse) != FcFalse;
  if (usable) {
    // Without a cache folder fontconfig's own load adds its defaults;
    // leave that rare case to it.
    FcStrList* caches = FcConfigGetCacheDirs(config);
    usable = caches != nullptr && FcStrListNext(caches) != nullptr;
    if (caches != nullptr) FcStrListDone(caches);
  }
  if (usable) usable = FcConfigBuildFonts(config) != FcFalse;
  if (!usable) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

FontConfigurationLoader::FontConfigurationLoader() {
  try {
    thread_ = std::thread([] {
      FcConfig* config = LoadFontConfiguration();
      if (config == nullptr) return;
      // The current configuration takes a reference of its own.
      FcConfigSetCurrent(config);
      FcConfigDestroy(config);
    });
  } catch (const std::system_error&) {
    // No thread to be had: fontconfig loads itself at the first text.
  }
}

FontConfigurationLoader::~FontConfigurationLoader() { Wait(); }

void FontConfigurationLoader::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace velta
