#ifndef VELTA_CLIENT_SETTINGS_INI_SETTINGS_STORE_H_
#define VELTA_CLIENT_SETTINGS_INI_SETTINGS_STORE_H_

#include <QString>

#include "client/settings/settings_store.h"

namespace velta {

// The settings store as an INI file through QSettings: setting "svrport"
// is the key svrport of the section [svrport]. Every call opens the file
// afresh, so a value changed by hand between calls is seen.
class IniSettingsStore : public SettingsStore {
 public:
  explicit IniSettingsStore(QString file_path);

  const QString& FilePath() const { return file_path_; }

  std::optional<std::string> ReadText(const std::string& name) override;
  void WriteText(const std::string& name, const std::string& value) override;

 private:
  QString file_path_;
};

// The program file's name without folder and extension ("velta" for
// /usr/bin/velta); a copy of the program under another name has its own
// settings.
QString ProgramBaseName();

// The settings file of program `program_name` at the user's XDG config
// location, organisation "PelmotApp": ~/.config/PelmotApp/velta.ini.
QString ProgramSettingsPath(const QString& program_name);

}  // namespace velta

#endif  // VELTA_CLIENT_SETTINGS_INI_SETTINGS_STORE_H_
