// velta: the client program of the shared schedule calendar.
#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "client/app/client_program.h"
#include "client/app/program_icon.h"
#include "client/help/about_box.h"
#include "client/main_window/main_window.h"
#include "client/maintenance/list_maintenance_commands.h"
#include "client/settings/ini_settings_store.h"
#include "desktop/font_substitution.h"
#include "desktop/qt_platform_ui.h"
#include "desktop/qt_translations.h"

namespace {

// Reads the command line before any window exists, so that --help and
// --version work without a display. Returns the working folder, or an empty
// string after telling why there is none.
QString WorkingFolder(int argc, char* argv[]) {
  QCoreApplication core(argc, argv);
  QCoreApplication::setApplicationName("velta");
  QCoreApplication::setApplicationVersion("1.45");
  QCommandLineParser parser;
  parser.setApplicationDescription(
      "Korimo (velta): 事務所で共有する予定表カレンダーのクライアント");
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption dir_option(
      "dir", "予定表を共有するフォルダ（既定: 現在のフォルダ）", "PATH");
  parser.addOption(dir_option);
  parser.process(core);  // ends the program after --help, --version, errors

  if (!parser.isSet(dir_option)) return QDir::currentPath();
  const QFileInfo chosen(parser.value(dir_option));
  if (!chosen.isDir()) {
    std::fprintf(stderr, "velta: フォルダ %s がありません\n",
                 parser.value(dir_option).toLocal8Bit().constData());
    return {};
  }
  return chosen.absoluteFilePath();
}

}  // namespace

int main(int argc, char* argv[]) {
  const QString folder = WorkingFolder(argc, argv);
  if (folder.isEmpty()) return 2;
  // Bare file names resolve against the shared folder.
  QDir::setCurrent(folder);
  // The font configuration and the list load meanwhile Qt starts.
  velta::StartAhead ahead(velta::PathFromQString(folder));

  QApplication app(argc, argv);
  QApplication::setApplicationName("velta");
  QApplication::setOrganizationName("PelmotApp");
  QApplication::setApplicationVersion("1.45");
  QApplication::setApplicationDisplayName(
      QString::fromUtf8(velta::kProductTitle));
  QApplication::setDesktopFileName("velta");
  QApplication::setWindowIcon(velta::ProgramIcon());
  // Hidden behind the tray the program runs on; closing the main window
  // ends it.
  QApplication::setQuitOnLastWindowClosed(false);
  velta::InstallFontSubstitutions();
  velta::InstallQtJapaneseTranslations(app);

  velta::IniSettingsStore store(
      velta::ProgramSettingsPath(velta::ProgramBaseName()));
  velta::QtPlatformUi ui;
  velta::ClientOptions options;
  options.folder = velta::PathFromQString(folder);
  options.store = &store;
  options.ui = &ui;
  options.list_ahead = ahead.list;
  velta::ClientProgram program(options);
  ahead.WaitForFonts();
  if (!program.Start()) return 0;
  program.MainWindow()->OnClosed = [] { QApplication::quit(); };
  return QApplication::exec();
}
