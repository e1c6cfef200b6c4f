// velta: the client program of the shared schedule calendar.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <optional>

#include "client/app/client_command_line.h"
#include "client/app/client_program.h"
#include "client/app/program_icon.h"
#include "client/help/about_box.h"
#include "client/main_window/main_window.h"
#include "client/maintenance/list_maintenance_commands.h"
#include "client/settings/client_settings.h"
#include "client/settings/ini_settings_store.h"
#include "desktop/font_substitution.h"
#include "desktop/qt_platform_ui.h"
#include "desktop/qt_translations.h"
#include "desktop/run_guarded.h"

namespace {

// Reads the command line before any window exists, so that --help and
// --version work without a display. Returns false after printing what was
// asked for or telling why the program cannot start; `status` is then the
// program's exit status. Otherwise `dir` is the absolute --dir folder, or
// empty when none was given.
bool ReadCommandLine(int argc, char* argv[], QString& dir, int& status) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const velta::ClientCommandLine line =
      velta::ParseClientCommandLine(arguments);
  status = 0;
  if (!line.error.isEmpty()) {
    std::fprintf(stderr, "velta: %s\n使い方は velta --help で表示します。\n",
                 line.error.toLocal8Bit().constData());
    status = 2;
    return false;
  }
  if (line.help) {
    std::fputs(line.help_text.toLocal8Bit().constData(), stdout);
    return false;
  }
  if (line.version) {
    std::printf("%s\n", velta::ClientVersionLine().toLocal8Bit().constData());
    return false;
  }
  if (line.dir.isEmpty()) return true;
  const QFileInfo chosen(line.dir);
  if (!chosen.isDir()) {
    std::fprintf(stderr, "velta: フォルダ %s がありません\n",
                 line.dir.toLocal8Bit().constData());
    status = 2;
    return false;
  }
  dir = chosen.absoluteFilePath();
  return true;
}

// The saved shared folder; a store that cannot be read is reported (the
// main window reports it again when it reads the settings) and counts as
// none saved.
QString SavedSharedFolder(velta::SettingsStore& store, velta::PlatformUi& ui,
                          velta::TClientSettings& settings) {
  velta::RunGuarded(ui, nullptr,
                    [&] { velta::LoadServerSettings(store, settings); });
  return QString::fromStdString(settings.shareddir);
}

}  // namespace

int main(int argc, char* argv[]) {
  int status = 0;
  QString dir_option;
  if (!ReadCommandLine(argc, argv, dir_option, status)) return status;
  // The font configuration, and the list of a folder already known, load
  // meanwhile Qt starts.
  velta::StartAhead ahead;
  if (!dir_option.isEmpty()) ahead.ReadList(velta::PathFromQString(dir_option));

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
  const QString current = QDir::currentPath();
  QString saved;
  velta::TClientSettings settings;
  if (dir_option.isEmpty()) {
    ahead.WaitForFonts();  // a box may be shown
    saved = SavedSharedFolder(store, ui, settings);
  }
  velta::SharedFolderChoice choice = velta::ChooseSharedFolder(
      dir_option, saved, current,
      QFileInfo(QDir(current).filePath("velta.lst")).isFile());
  if (choice.first_start) {
    // The settings come before anything reads a shared file.
    ahead.WaitForFonts();
    const std::optional<QString> chosen =
        velta::AskSharedFolderFirst(settings, store, ui);
    if (!chosen) {
      ui.Information(nullptr, QStringLiteral("共有フォルダが設定されていない"
                                             "ため、終了します"));
      return 0;
    }
    choice.folder = *chosen;
  }
  const QString folder = QFileInfo(choice.folder).absoluteFilePath();
  // Bare file names resolve against the shared folder.
  QDir::setCurrent(folder);
  if (dir_option.isEmpty()) ahead.ReadList(velta::PathFromQString(folder));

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
