// The options a test starts a whole client program with, inside the test.
#ifndef VELTA_CLIENT_APP_CLIENT_OPTIONS_FOR_TEST_H_
#define VELTA_CLIENT_APP_CLIENT_OPTIONS_FOR_TEST_H_

#include <filesystem>

#include "client/app/client_program.h"

namespace velta::testing {

// A program on `folder`: no single-instance guard, no tray icon, telegrams
// on any free port.
inline ClientOptions ClientOptionsForTest(const std::filesystem::path& folder,
                                          SettingsStore& store,
                                          PlatformUi& ui) {
  ClientOptions options;
  options.folder = folder;
  options.store = &store;
  options.ui = &ui;
  options.single_instance = false;
  options.tray_icon = false;
  options.telegram_port = "0";
  return options;
}

}  // namespace velta::testing

#endif  // VELTA_CLIENT_APP_CLIENT_OPTIONS_FOR_TEST_H_
