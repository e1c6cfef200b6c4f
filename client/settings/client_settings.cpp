/*
 * Maps each stored setting name to a TClientSettings member through two fixed tables. The four
 * public functions each run one shared loop over one table. The order of a table is its read and
 * write order, so the server group goes svrname, usename, useaddr, svrport, shareddir.
 */
#include "client/settings/client_settings.h"

#include <optional>
#include <span>

namespace velta {
namespace {

struct Field {
  const char* name;
  // A pointer to member lets one loop reach any string field of the settings object it is given.
  std::string TClientSettings::*member;
};

using Group = std::span<const Field>;

constexpr Field kServerGroup[] = {
    {"svrname", &TClientSettings::svrname},
    {"usename", &TClientSettings::usename},
    {"useaddr", &TClientSettings::useaddr},
    {"svrport", &TClientSettings::svrport},
    {"shareddir", &TClientSettings::shareddir},
};

constexpr Field kLinkGroup[] = {
    {"renpass", &TClientSettings::renpass},
    {"renaddr", &TClientSettings::renaddr},
    {"renport", &TClientSettings::renport},
};

void Load(Group group, SettingsStore& store, TClientSettings& s) {
  for (const Field& field : group) {
    if (std::optional<std::string> value = store.ReadText(field.name)) {
      // Only a value present in the store replaces the member. A present but empty text still
      // replaces it.
      s.*field.member = std::move(*value);
    }
  }
}

void Save(Group group, SettingsStore& store, const TClientSettings& s) {
  // A throwing WriteText ends the loop, so later fields of the group are not written.
  for (const Field& field : group) store.WriteText(field.name, s.*field.member);
}

}  // namespace

void LoadServerSettings(SettingsStore& store, TClientSettings& settings) {
  Load(kServerGroup, store, settings);
}

void LoadLinkSettings(SettingsStore& store, TClientSettings& settings) {
  Load(kLinkGroup, store, settings);
}

void SaveServerSettings(SettingsStore& store, const TClientSettings& settings) {
  Save(kServerGroup, store, settings);
}

void SaveLinkSettings(SettingsStore& store, const TClientSettings& settings) {
  Save(kLinkGroup, store, settings);
}

}  // namespace velta
