// Cold start to first paint, run as a whole process by scripts/bench.sh:
//   first_paint empty          an empty QMainWindow
//   first_paint label          the same window with one line of Japanese
//                              text: the least that any Japanese window
//                              pays for fonts on top of the empty one
//   first_paint velta FOLDER   the client's windows on FOLDER/velta.lst
// The program ends with _exit right after the main window's first paint,
// printing the resident memory (VmRSS and VmHWM, kB) at that moment, so the
// process's wall time is the cold start. The client runs with the test
// doubles of its dialogs (no message box can wait for a click), no tray icon
// and no single-instance guard, connected to a bare listener on loopback.

#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTcpServer>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "client/app/client_program.h"
#include "client/main_window/main_window.h"
#include "client/settings/memory_settings_store.h"
#include "desktop/fake_platform_ui.h"
#include "desktop/font_substitution.h"

namespace {

void PrintMemoryAndExit() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0 || line.rfind("VmHWM:", 0) == 0) {
      std::printf("%s\n", line.c_str());
    }
  }
  std::fflush(stdout);
  ::_exit(0);
}

// Ends the process once the watched window has painted.
class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      // Let the paint finish, then end.
      QMetaObject::invokeMethod(this, &PrintMemoryAndExit,
                                Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: first_paint empty | label | velta FOLDER\n");
    return 2;
  }
  const std::string mode = argv[1];
  // What the client program starts before Qt, as its main does.
  std::optional<velta::StartAhead> ahead;
  if (mode == "velta" && argc >= 3) ahead.emplace(argv[2]);
  QApplication app(argc, argv);
  FirstPaint first_paint;
  if (mode == "empty" || mode == "label") {
    QMainWindow window;
    window.resize(800, 600);
    if (mode == "label") {
      window.setCentralWidget(
          new QLabel(QString::fromUtf8("2026年12月13日(日) 佐藤出張（大阪）")));
    }
    window.installEventFilter(&first_paint);
    window.show();
    return QApplication::exec();
  }
  if (mode != "velta" || argc < 3) return 2;
  // The faces the client's windows name, as the client program sets them.
  velta::InstallFontSubstitutions();
  // A listener on loopback stands in for the server, so that the client
  // connects as it does in the office.
  QTcpServer server;
  if (!server.listen(QHostAddress::LocalHost)) return 1;
  velta::MemorySettingsStore store;
  store.WriteText("svrname", "127.0.0.1");
  store.WriteText("svrport", std::to_string(server.serverPort()));
  velta::FakePlatformUi ui;
  velta::ClientOptions options;
  options.folder = argv[2];
  options.store = &store;
  options.ui = &ui;
  options.single_instance = false;
  options.list_ahead = ahead->list;
  options.tray_icon = false;
  options.telegram_port = "0";
  velta::ClientProgram program(options);
  ahead->WaitForFonts();
  app.installEventFilter(&first_paint);
  if (!program.Start()) return 1;
  return QApplication::exec();
}
