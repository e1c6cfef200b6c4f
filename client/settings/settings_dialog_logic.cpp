/*
 * Carries out the settings dialogs' steps without any widgets: it fills the fields as a dialog
 * opens, checks a shared folder, and copies fields into the settings in force before saving one
 * group through SettingsStore. ApplyServerFields runs SharedFolderProblem first and throws before
 * it touches `current` or the store. The link group has no such check. SharedFolderProblem returns
 * the text shown to the user, or "" for a usable folder, and that same text becomes the exception
 * message.
 */
#include "client/settings/settings_dialog_logic.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace velta {

namespace {

// True when `file` is a regular file this process can open for reading.
bool IsReadableFile(const std::filesystem::path& file) {
  // With the error_code overload, a path that cannot be examined gives false instead of throwing.
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return false;
  // Opening the stream is the readability test. A file this process may not read passes
  // is_regular_file but fails here, while a folder carrying the file's name already failed above.
  std::ifstream stream(file, std::ios::binary);
  return stream.is_open();
}

}  // namespace

ServerFields ServerFieldsOnOpen(const TClientSettings& current,
                                const std::string& folder_in_use) {
  // Only the five server-group settings are copied, in tab order; the link settings of `current`
  // play no part.
  ServerFields fields{current.svrname, current.usename, current.useaddr,
                      current.svrport, current.shareddir};
  // A proposal replaces only an empty text: a saved port "7000" is kept, while "" becomes "701".
  if (fields.svrport.empty()) fields.svrport = kProposedServerPort;
  if (fields.svrname.empty()) fields.svrname = kProposedServerName;
  // `folder_in_use` defaults to "", so without it an empty saved folder opens empty.
  if (fields.shareddir.empty()) fields.shareddir = folder_in_use;
  return fields;
}

std::string SharedFolderProblem(const std::string& folder) {
  if (folder.empty()) return "共有フォルダを指定してください";
  const std::filesystem::path path(folder);
  std::error_code error;
  // status() with an error_code does not throw. On a failed lookup the status is unknown or
  // not_found, and exists() is false for both, so such a path is reported as missing.
  const std::filesystem::file_status status =
      std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) {
    return "共有フォルダ " + folder + " がありません";
  }
  // A path to a regular file, such as ".../velta.lst", ends here.
  if (!std::filesystem::is_directory(status)) {
    return "共有フォルダ " + folder + " はフォルダではありません";
  }
  std::string missing;
  // The loop checks every file instead of stopping at the first one. For example, with only
  // addr.dat usable the list reads "velta.lst, user.dat".
  for (const char* name : kSharedFolderFiles) {
    if (IsReadableFile(path / name)) continue;
    if (!missing.empty()) missing += ", ";
    missing += name;
  }
  if (missing.empty()) return {};
  return "共有フォルダ " + folder + " に次のファイルがないか、読めません: " +
         missing;
}

void ApplyServerFields(const ServerFields& fields, TClientSettings& current,
                       SettingsStore& store) {
  // The check comes before any assignment, so a throw leaves both `current` and the store
  // unchanged.
  if (const std::string problem = SharedFolderProblem(fields.shareddir);
      !problem.empty()) {
    throw ESharedFolderError(problem);
  }
  current.svrname = fields.svrname;
  current.usename = fields.usename;
  current.useaddr = fields.useaddr;
  current.svrport = fields.svrport;
  current.shareddir = fields.shareddir;
  // Assignment precedes saving, so when the store throws, `current` already holds the new fields.
  SaveServerSettings(store, current);
}

LinkFields LinkFieldsOnOpen(const TClientSettings& current) {
  return {current.renpass, current.renaddr, current.renport};
}

void ApplyLinkFields(const LinkFields& fields, TClientSettings& current,
                     SettingsStore& store) {
  // The link fields are taken as typed; nothing is checked.
  current.renpass = fields.renpass;
  current.renaddr = fields.renaddr;
  current.renport = fields.renport;
  SaveLinkSettings(store, current);
}

std::string DirectoryPart(std::string_view chosen_file) {
  // parent_path gives "" for a bare file name and "/" for "/velta.lst".
  return std::filesystem::path(chosen_file).parent_path().string();
}

}  // namespace velta
