#ifndef VELTA_CLIENT_APP_CLIENT_COMMAND_LINE_H_
#define VELTA_CLIENT_APP_CLIENT_COMMAND_LINE_H_

#include <QString>
#include <QStringList>

namespace velta {

// What the command line of velta asks for:
//   velta [--dir PATH]
//   velta --help | --version
struct ClientCommandLine {
  bool help = false;
  bool version = false;
  QString dir;        // empty when absent: the current folder
  QString error;      // not empty when the line could not be understood
  QString help_text;  // the text for --help, all in Japanese
};

// Parses `arguments` (program name first). Needs no application object.
ClientCommandLine ParseClientCommandLine(const QStringList& arguments);

// "velta 1.45".
QString ClientVersionLine();

}  // namespace velta

#endif  // VELTA_CLIENT_APP_CLIENT_COMMAND_LINE_H_
