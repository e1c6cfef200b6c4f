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
  QString dir;        // empty when absent
  QString error;      // not empty when the line could not be understood
  QString help_text;  // the text for --help, all in Japanese
};

// Parses `arguments` (program name first). Needs no application object.
ClientCommandLine ParseClientCommandLine(const QStringList& arguments);

// "velta 1.45".
QString ClientVersionLine();

// The shared folder of one run, and whether the settings must be asked for
// before anything reads a shared file.
struct SharedFolderChoice {
  QString folder;            // empty for a first start
  bool first_start = false;  // no folder known: the settings come first
  friend bool operator==(const SharedFolderChoice&,
                         const SharedFolderChoice&) = default;
};

// Which folder a run uses: `dir_option` (--dir, for this run only) when
// given; otherwise the `saved` folder of the settings; otherwise `current`
// when it holds the list (`current_has_list`); otherwise none, a first start.
SharedFolderChoice ChooseSharedFolder(const QString& dir_option,
                                      const QString& saved,
                                      const QString& current,
                                      bool current_has_list);

}  // namespace velta

#endif  // VELTA_CLIENT_APP_CLIENT_COMMAND_LINE_H_
