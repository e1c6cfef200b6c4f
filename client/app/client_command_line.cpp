/*
 * Builds a Qt parser with help, version and --dir options and turns its result into a
 * ClientCommandLine. Separately, it picks the run's shared folder from the option, then the saved
 * setting, then the current folder.
 */
#include "client/app/client_command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include "desktop/command_line_help.h"

namespace velta {

QString ClientVersionLine() { return QStringLiteral("velta 1.45"); }

ClientCommandLine ParseClientCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("velta: 事務所で共有する予定表カレンダーのクライアント"));
  const QCommandLineOption help = JapaneseHelpOption();
  const QCommandLineOption version = JapaneseVersionOption();
  const QCommandLineOption dir(
      QStringLiteral("dir"),
      QStringLiteral("予定表を共有するフォルダ（今回の起動だけ。既定: "
                     "設定の共有フォルダ）"),
      QStringLiteral("PATH"));
  parser.addOption(help);
  parser.addOption(version);
  parser.addOption(dir);

  ClientCommandLine result;
  // On a parse failure only error is filled; help, version, dir and help_text keep their defaults.
  if (!parser.parse(arguments)) {
    result.error = JapaneseErrorText(parser);
    return result;
  }
  result.help = parser.isSet(help);
  result.version = parser.isSet(version);
  result.dir = parser.value(dir);
  // "--dir=" passes the parser as set but with an empty value; it is reported here, because an
  // empty dir otherwise means the option was absent.
  if (parser.isSet(dir) && result.dir.isEmpty()) {
    result.error = QStringLiteral("--dir にはフォルダを指定してください");
    return result;
  }
  result.help_text = JapaneseHelpText(parser, QStringLiteral("velta"));
  return result;
}

SharedFolderChoice ChooseSharedFolder(const QString& dir_option,
                                      const QString& saved,
                                      const QString& current,
                                      bool current_has_list) {
  if (!dir_option.isEmpty()) return {dir_option, false};
  if (!saved.isEmpty()) return {saved, false};
  if (current_has_list) return {current, false};
  // Reached only when nothing names a folder, so the settings must be asked for before any shared
  // file is read.
  return {{}, true};
}

}  // namespace velta
