// Loading the system's font configuration (fontconfig) ahead of the first
// text, on a thread of its own, while the program sets up Qt.
#ifndef VELTA_DESKTOP_FONT_CONFIGURATION_H_
#define VELTA_DESKTOP_FONT_CONFIGURATION_H_

#include <thread>

typedef struct _FcConfig FcConfig;

namespace velta {

// Reads the font configuration files and the font caches as fontconfig's
// own first use does, without also parsing the unused configuration
// templates (their descriptions serve only fontconfig's listing tool and
// cost about as much again). Returns a configuration with its fonts built,
// owned by the caller, or null when the files give none (fontconfig then
// falls back on its own at its first use).
FcConfig* LoadFontConfiguration();

// Makes `LoadFontConfiguration`'s result the current configuration, on a
// thread started at construction. Nothing may look up fonts (Qt's font
// database included) before `Wait` has returned; the destructor waits too.
class FontConfigurationLoader {
 public:
  FontConfigurationLoader();
  ~FontConfigurationLoader();
  FontConfigurationLoader(const FontConfigurationLoader&) = delete;
  FontConfigurationLoader& operator=(const FontConfigurationLoader&) = delete;

  void Wait();

 private:
  std::thread thread_;
};

}  // namespace velta

#endif  // VELTA_DESKTOP_FONT_CONFIGURATION_H_
