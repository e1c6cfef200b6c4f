#ifndef VELTA_CLIENT_SETTINGS_SETTINGS_DIALOG_LOGIC_H_
#define VELTA_CLIENT_SETTINGS_SETTINGS_DIALOG_LOGIC_H_

#include <stdexcept>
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

// The files the client reads from the shared folder.
inline constexpr const char* kSharedFolderFiles[] = {"velta.lst", "user.dat",
                                                     "addr.dat"};

// The five fields of "環境設定", in tab order.
struct ServerFields {
  std::string svrname;
  std::string usename;
  std::string useaddr;
  std::string svrport;
  std::string shareddir;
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
// kProposedServerName for an empty server name, kProposedServerPort for an
// empty port and `folder_in_use` (the shared folder of this run) for an
// empty shared folder.
ServerFields ServerFieldsOnOpen(const TClientSettings& current,
                                const std::string& folder_in_use = {});

// Raised when the shared folder of "環境設定" cannot be used; the message is
// the Japanese text shown to the user.
class ESharedFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why `folder` cannot serve as the shared folder, as the text shown to the
// user, or "" when it can: it must be given, exist, be a folder and hold
// each of kSharedFolderFiles as a readable file. All missing or unreadable
// files are named in one text, in the order of kSharedFolderFiles.
std::string SharedFolderProblem(const std::string& folder);

// "反映" of "環境設定": checks the shared folder (ESharedFolderError, nothing
// changed nor saved), then the fields become the settings in force and the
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
