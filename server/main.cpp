// veltsrv: the schedule server, with its window or headless.
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QStringList>
#include <iostream>
#include <memory>

#include "desktop/font_substitution.h"
#include "desktop/qt_event_loop.h"
#include "desktop/qt_platform_ui.h"
#include "desktop/qt_translations.h"
#include "server/command_line.h"
#include "server/headless_runner.h"
#include "server/http/web_publisher.h"
#include "server/server_window.h"
#include "server/web_write_queue.h"

int main(int argc, char** argv) {
  QCoreApplication::setOrganizationName("PelmotApp");
  QCoreApplication::setApplicationName("veltsrv");
  QCoreApplication::setApplicationVersion("1.45");

  // The line is read before any application object exists, so --help,
  // --version and --headless need no display.
  QStringList arguments;
  // Arguments are decoded with the local 8-bit encoding before parsing.
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const velta::ServerCommandLine line =
      velta::ParseServerCommandLine(arguments);
  // A malformed command line exits with status 2 and a hint on stderr; help and version go to
  // stdout with status 0.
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
  // Read before anything starts, so that a missing file stops nothing
  // half-way.
  std::string tls_certificate, tls_key;
  // The key is read only together with a certificate; a failure exits with status 1 before any
  // server or window exists.
  if (!line.http_cert.empty()) {
    std::string error;
    if (!velta::http::ReadTlsFiles(line.http_cert, line.http_key,
                                   tls_certificate, tls_key, error)) {
      std::cerr << "veltsrv: " << error << std::endl;
      return 1;
    }
  }
  // Headless mode never creates a QApplication, so it runs without a display; RunHeadless's return
  // value is the exit status.
  if (line.headless) {
    velta::HeadlessOptions options;
    options.port = line.port;
    options.prefix = line.prefix;
    options.folder = line.state;
    options.http_port = line.http_port;
    options.http_bind = line.http_bind;
    options.http_private = line.http_private;
    options.http_tls_certificate = tls_certificate;
    options.http_tls_key = tls_key;
    options.http_per_address = line.http_per_address;
    options.http_request_seconds = line.http_request_seconds;
    options.journal = line.journal;
    options.journal_days = line.journal_days;
    options.keep_past_months = line.keep_past_months;
    return velta::RunHeadless(options, std::cout, std::cerr);
  }

  // Without any of these variables, creating the QApplication below could not reach a display.
  // Setting QT_QPA_PLATFORM alone is enough to go on.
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
  velta::ServerState state;
  state.folder = line.state;
  state.journal = line.journal;
  state.journal_days = line.journal_days;
  state.keep_past_months = line.keep_past_months;
  // The form can end while it is being constructed; its status is then returned before any web
  // side starts.
  velta::TForm1 form(loop, ui, line.port, line.prefix, state);
  if (form.Ended()) return form.ExitStatus();
  std::unique_ptr<velta::http::WebPublisher> web;
  // Goes before the web side, whose waiting writes it answers.
  std::unique_ptr<velta::WebWriteQueue> writes;
  // A negative http_port means no web side is started.
  if (line.http_port >= 0) {
    velta::http::HttpOptions http;
    http.port = static_cast<uint16_t>(line.http_port);
    http.bind = line.http_bind;
    http.state_folder = line.state;
    http.private_pages = line.http_private;
    http.tls_certificate = tls_certificate;
    http.tls_key = tls_key;
    http.per_address_connections = static_cast<unsigned>(line.http_per_address);
    http.request_seconds = static_cast<unsigned>(line.http_request_seconds);
    http.log = [](const std::string& message) {
      std::cerr << "veltsrv: " << message << std::endl;
    };
    web = std::make_unique<velta::http::WebPublisher>(line.state, http);
    web->OnFileError = [](const std::string& message) {
      std::cerr << "veltsrv: " << message << std::endl;
    };
    // The hook is set before TellHistory, so the first report already reaches the page. The
    // lambdas keep raw pointers, which rely on web and writes living until main returns.
    form.Server().OnHistoryChanged =
        [page = web.get()](
            std::shared_ptr<const std::vector<velta::ChangeRecord>> records) {
          page->HistoryChanged(std::move(records));
        };
    form.Server().TellHistory();
    writes = std::make_unique<velta::WebWriteQueue>(loop, form.Server());
    web->Side().OnWrite =
        [queue = writes.get()](
            velta::http::WebWrite write,
            std::function<void(velta::http::WebWriteResult)> done) {
          queue->Push(std::move(write), std::move(done));
        };
    std::string error;
    // By now a QApplication exists, so the start failure is shown in a dialog; the exit status is
    // 1.
    if (!web->Start(error)) {
      QMessageBox::critical(nullptr, "veltsrv", QString::fromStdString(error));
      return 1;
    }
    // Published lists are passed to the page only once it has started successfully.
    form.Server().OnListPublished =
        [page = web.get()](std::shared_ptr<const velta::LineList> lines) {
          page->Published(std::move(lines));
        };
    // The web address is printed to stdout, using the TLS form when a certificate was read.
    std::cout << velta::http::WebAddressText(line.http_bind, web->Port(),
                                             !tls_certificate.empty())
              << std::endl;
  }
  // Ending the form sets the status that app.exec returns.
  form.OnEnded = [&app](int status) { app.exit(status); };
  form.show();
  return app.exec();
}
