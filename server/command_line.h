#ifndef VELTA_SERVER_COMMAND_LINE_H_
#define VELTA_SERVER_COMMAND_LINE_H_

#include <QString>
#include <QStringList>
#include <string>

namespace velta {

// What the command line of veltsrv asks for:
//   veltsrv [--headless] [--http-port N [--http-bind ADDRESS]] [PORT [PREFIX]]
//   --help   --version
struct ServerCommandLine {
  bool headless = false;
  bool help = false;
  bool version = false;
  std::string port;       // empty when absent
  std::string prefix;     // empty when absent
  int http_port = -1;     // the web pages' port; -1: no HTTP side
  std::string http_bind;  // empty: all addresses
  QString error;          // not empty when the line could not be understood
  QString help_text;      // the text for --help
};

// Parses `arguments` (program name first). Needs no application object.
ServerCommandLine ParseServerCommandLine(const QStringList& arguments);

// "veltsrv 1.45".
QString ServerVersionLine();

}  // namespace velta

#endif  // VELTA_SERVER_COMMAND_LINE_H_
