#ifndef VELTA_CLIENT_SETTINGS_MEMORY_SETTINGS_STORE_H_
#define VELTA_CLIENT_SETTINGS_MEMORY_SETTINGS_STORE_H_

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/settings/settings_store.h"

namespace velta {

// A SettingsStore in memory for tests of the code that uses settings. Can
// refuse reads or writes of chosen settings and records every call in
// order ("r:svrname", "w:svrport").
class MemorySettingsStore : public SettingsStore {
 public:
  std::optional<std::string> ReadText(const std::string& name) override {
    calls.push_back("r:" + name);
    if (unreadable.count(name) != 0) throw ReadError(name);
    if (wrong_type.count(name) != 0) throw DataTypeError(name);
    const auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }

  void WriteText(const std::string& name, const std::string& value) override {
    calls.push_back("w:" + name);
    if (unwritable.count(name) != 0) {
      throw values.count(name) != 0 ? WriteError(name) : KeyCreateError(name);
    }
    values[name] = value;
  }

  std::map<std::string, std::string> values;
  std::set<std::string> unreadable;
  std::set<std::string> wrong_type;
  std::set<std::string> unwritable;
  std::vector<std::string> calls;
};

}  // namespace velta

#endif  // VELTA_CLIENT_SETTINGS_MEMORY_SETTINGS_STORE_H_
