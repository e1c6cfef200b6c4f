#ifndef VELTA_CLIENT_SETTINGS_SETTINGS_DIALOG_LOGIC_H_
#define VELTA_CLIENT_SETTINGS_SETTINGS_DIALOG_LOGIC_H_

#include <string>
#include <string_view>

#include "client/settings/client_settings.h"

namespace velta {

// What the two settings dialogs do, without their widgets.

// Shown when either dialog applies its values.
inline constexpr char kSettingsApplyNotice[] = "次回起動時からの変更になります";
// Proposed in "環境設定" while nothing is configured.
inline constexpr char kProposedServerName[] = "127.0.0.1";
inline constexpr char kProposedServerPort[] = "701";

// The four fields of "環境設定", in tab order.
struct ServerFields {
  std::string svrname;
  std::string usename;
  std::string useaddr;
  std::string svrport;
  friend bool operator==(const ServerFields&, const ServerFields&) = default;
};

// The three fields of "高度な設定", in tab order.
struct LinkFields {
  std::string renpass;
  std::string renaddr;
  std::string renport;
  friend bool operator==(const LinkFields&, const LinkFields&) = default;
};

// The fields as "環境設定" opens: the settings in force, with
// kProposedServerName for an empty server name and kProposedServerPort for
// an empty port.
ServerFields ServerFieldsOnOpen(const TClientSettings& current);

// "反映" of "環境設定": the fields become the settings in force, then the
// server group is saved. Raises ESettingsStoreError when the store fails.
void ApplyServerFields(const ServerFields& fields, TClientSettings& current,
                       SettingsStore& store);

// The fields as "高度な設定" opens: the settings in force, no proposals.
LinkFields LinkFieldsOnOpen(const TClientSettings& current);

// "反映" of "高度な設定", as ApplyServerFields for the link group.
void ApplyLinkFields(const LinkFields& fields, TClientSettings& current,
                     SettingsStore& store);

// The folder of a file chosen with "参照": "/srv/share" for
// "/srv/share/velta.lst", "/" for "/velta.lst", "" for a bare file name.
std::string DirectoryPart(std::string_view chosen_file);

}  // namespace velta

#endif  // VELTA_CLIENT_SETTINGS_SETTINGS_DIALOG_LOGIC_H_
