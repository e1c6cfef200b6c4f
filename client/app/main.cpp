// velta: the client program of the shared schedule calendar.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

#include "client/app/client_command_line.h"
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
// string after printing what was asked for or telling why there is none;
// `status` is then the program's exit status.
QString WorkingFolder(int argc, char* argv[], int& status) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const velta::ClientCommandLine line =
      velta::ParseClientCommandLine(arguments);
  status = 0;
  if (!line.error.isEmpty()) {
    std::fprintf(stderr, "velta: %s\n使い方は velta --help で表示します。\n",
                 line.error.toLocal8Bit().constData());
    status = 2;
    return {};
  }
  if (line.help) {
    std::fputs(line.help_text.toLocal8Bit().constData(), stdout);
    return {};
  }
  if (line.version) {
    std::printf("%s\n", velta::ClientVersionLine().toLocal8Bit().constData());
    return {};
  }
  if (line.dir.isEmpty()) return QDir::currentPath();
  const QFileInfo chosen(line.dir);
  if (!chosen.isDir()) {
    std::fprintf(stderr, "velta: フォルダ %s がありません\n",
                 line.dir.toLocal8Bit().constData());
    status = 2;
    return {};
  }
  return chosen.absoluteFilePath();
}

}  // namespace

int main(int argc, char* argv[]) {
  int status = 0;
  const QString folder = WorkingFolder(argc, argv, status);
  if (folder.isEmpty()) return status;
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
