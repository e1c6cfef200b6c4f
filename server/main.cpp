// veltsrv: the schedule server, with its window or headless.
#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <iostream>

#include "desktop/font_substitution.h"
#include "desktop/qt_event_loop.h"
#include "desktop/qt_platform_ui.h"
#include "desktop/qt_translations.h"
#include "server/command_line.h"
#include "server/headless_runner.h"
#include "server/server_window.h"

int main(int argc, char** argv) {
  QCoreApplication::setOrganizationName("PelmotApp");
  QCoreApplication::setApplicationName("veltsrv");
  QCoreApplication::setApplicationVersion("1.45");

  // The line is read before any application object exists, so --help,
  // --version and --headless need no display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const velta::ServerCommandLine line =
      velta::ParseServerCommandLine(arguments);
  if (!line.error.isEmpty()) {
    std::cerr << "veltsrv: " << line.error.toStdString() << "\n"
              << "使い方は veltsrv --help で表示します。" << std::endl;
    return 2;
  }
  if (line.help) {
    std::cout << line.help_text.toStdString();
    return 0;
  }
  if (line.version) {
    std::cout << velta::ServerVersionLine().toStdString() << std::endl;
    return 0;
  }
  if (line.headless) {
    return velta::RunHeadless({line.port, line.prefix, "."}, std::cout,
                              std::cerr);
  }

  if (qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    std::cerr << "veltsrv: ディスプレイがないためウィンドウを開けません。\n"
              << "ディスプレイのないマシンでは veltsrv --headless [PORT "
                 "[PREFIX]] で起動してください。"
              << std::endl;
    return 2;
  }
  QApplication app(argc, argv);
  // Message boxes appear while the window is hidden; closing one must not
  // end the program. The window's close ends it.
  app.setQuitOnLastWindowClosed(false);
  QGuiApplication::setDesktopFileName("veltsrv");
  velta::InstallFontSubstitutions();
  velta::InstallQtJapaneseTranslations(app);

  velta::QtEventLoop loop;
  velta::QtPlatformUi ui;
  velta::TForm1 form(loop, ui, line.port, line.prefix);
  if (form.Ended()) return form.ExitStatus();
  form.OnEnded = [&app](int status) { app.exit(status); };
  form.show();
  return app.exec();
}
