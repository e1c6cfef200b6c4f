#include "client/settings/ini_settings_store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <utility>

namespace velta {

IniSettingsStore::IniSettingsStore(QString file_path)
    : file_path_(std::move(file_path)) {}

std::optional<std::string> IniSettingsStore::ReadText(const std::string& name) {
  QSettings settings(file_path_, QSettings::IniFormat);
  // A file that exists but cannot be opened. (A FormatError still yields
  // every line the parser could read, and the next save rewrites the file.)
  if (settings.status() == QSettings::AccessError) throw ReadError(name);
  const QString key = QString::fromStdString(name);
  settings.beginGroup(key);
  if (!settings.contains(key)) return std::nullopt;
  const QVariant value = settings.value(key);
  // Unquoted commas make a list, and "@Type(...)" other types; only a text
  // is a setting.
  if (value.typeId() != QMetaType::QString) throw DataTypeError(name);
  return value.toString().toStdString();
}

void IniSettingsStore::WriteText(const std::string& name,
                                 const std::string& value) {
  QSettings settings(file_path_, QSettings::IniFormat);
  const QString key = QString::fromStdString(name);
  const bool group_existed = settings.childGroups().contains(key);
  settings.beginGroup(key);
  const std::optional<QVariant> previous =
      settings.contains(key) ? std::optional(settings.value(key))
                             : std::nullopt;
  settings.setValue(key, QString::fromStdString(value));
  settings.sync();
  if (settings.status() != QSettings::AccessError) return;

  // QSettings keeps unsaved changes in a cache shared by every QSettings on
  // this file; take the change back so later reads show what is on disk.
  if (previous) {
    settings.setValue(key, *previous);
  } else {
    settings.remove(key);
  }
  throw group_existed ? WriteError(name) : KeyCreateError(name);
}

QString ProgramBaseName() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

QString ProgramSettingsPath(const QString& program_name) {
  return QSettings(QSettings::IniFormat, QSettings::UserScope,
                   QStringLiteral("PelmotApp"), program_name)
      .fileName();
}

}  // namespace velta
