#ifndef VELTA_SERVER_COMMAND_LINE_H_
#define VELTA_SERVER_COMMAND_LINE_H_

#include <QString>
#include <QStringList>
#include <string>

namespace velta {

// What the command line of veltsrv asks for:
//   veltsrv [--headless] [--state DIR] [--journal PATH] [--journal-days N]
//           [--keep-past-months N] [--http-port N [--http-bind ADDRESS]
//           [--http-private] [--http-cert FILE --http-key FILE]
//           [--http-per-address N] [--http-request-seconds N]]
//           [PORT [PREFIX]]
//   --help   --version
struct ServerCommandLine {
  bool headless = false;
  bool help = false;
  bool version = false;
  std::string port;       // empty when absent
  std::string prefix;     // empty when absent
  int http_port = -1;     // the web pages' port; -1: no HTTP side
  std::string http_bind;  // empty: all addresses
  bool http_private = false;  // reading the pages needs sign-in too
  std::string http_cert;      // PEM files for HTTPS; both or neither
  std::string http_key;
  int http_per_address = 64;      // connections one address may hold
  int http_request_seconds = 10;  // time for a request to arrive whole
  std::string state = ".";  // the shared folder: list, key, journal
  std::string journal;      // empty: in the state folder
  int journal_days = 365;
  int keep_past_months = -1;  // -1: past months stay
  QString error;          // not empty when the line could not be understood
  QString help_text;      // the text for --help
};

// Parses `arguments` (program name first). Needs no application object.
ServerCommandLine ParseServerCommandLine(const QStringList& arguments);

// "veltsrv 1.45".
QString ServerVersionLine();

}  // namespace velta

#endif  // VELTA_SERVER_COMMAND_LINE_H_
