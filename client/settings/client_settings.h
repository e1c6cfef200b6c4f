#ifndef VELTA_CLIENT_SETTINGS_CLIENT_SETTINGS_H_
#define VELTA_CLIENT_SETTINGS_CLIENT_SETTINGS_H_

#include <string>

#include "client/settings/settings_store.h"

namespace velta {

// The client's eight settings, as UTF-8 texts, named as they are stored.
// Values are not validated: any text, including an empty one, is kept and
// used unchanged. All start empty.
struct TClientSettings {
  std::string svrname;  // Host name or dotted IPv4 address of the server.
  std::string usename;  // The member's own name.
  std::string useaddr;  // The member's own machine name or address.
  std::string svrport;  // Port of the server, as text.
  std::string renpass;  // Folder of the linked peer's list files.
  std::string renaddr;  // Host of the linked peer's server.
  std::string renport;  // Port of the linked peer's server, as text.
  // The shared folder (velta.lst, user.dat, addr.dat); empty until chosen.
  std::string shareddir;

  friend bool operator==(const TClientSettings&,
                         const TClientSettings&) = default;
};

// The server group (svrname, usename, useaddr, svrport, shareddir) and the
// link group (renpass, renaddr, renport), each read and written as a whole in
// that order.
//
// A load reads each value of its group into `settings`; a value missing from
// the store keeps what `settings` holds. A save writes each value of its
// group. On a store error (ESettingsStoreError) the operation stops at that
// value: earlier values are already read or written, later ones are
// untouched.
void LoadServerSettings(SettingsStore& store, TClientSettings& settings);
void LoadLinkSettings(SettingsStore& store, TClientSettings& settings);
void SaveServerSettings(SettingsStore& store, const TClientSettings& settings);
void SaveLinkSettings(SettingsStore& store, const TClientSettings& settings);

}  // namespace velta

#endif  // VELTA_CLIENT_SETTINGS_CLIENT_SETTINGS_H_
