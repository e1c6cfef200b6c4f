#include "client/settings/settings_dialog_logic.h"

#include <filesystem>

namespace velta {

ServerFields ServerFieldsOnOpen(const TClientSettings& current) {
  ServerFields fields{current.svrname, current.usename, current.useaddr,
                      current.svrport};
  if (fields.svrport.empty()) fields.svrport = kProposedServerPort;
  if (fields.svrname.empty()) fields.svrname = kProposedServerName;
  return fields;
}

void ApplyServerFields(const ServerFields& fields, TClientSettings& current,
                       SettingsStore& store) {
  current.svrname = fields.svrname;
  current.usename = fields.usename;
  current.useaddr = fields.useaddr;
  current.svrport = fields.svrport;
  SaveServerSettings(store, current);
}

LinkFields LinkFieldsOnOpen(const TClientSettings& current) {
  return {current.renpass, current.renaddr, current.renport};
}

void ApplyLinkFields(const LinkFields& fields, TClientSettings& current,
                     SettingsStore& store) {
  current.renpass = fields.renpass;
  current.renaddr = fields.renaddr;
  current.renport = fields.renport;
  SaveLinkSettings(store, current);
}

std::string DirectoryPart(std::string_view chosen_file) {
  return std::filesystem::path(chosen_file).parent_path().string();
}

}  // namespace velta
