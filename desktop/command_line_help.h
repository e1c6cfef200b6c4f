#ifndef VELTA_DESKTOP_COMMAND_LINE_HELP_H_
#define VELTA_DESKTOP_COMMAND_LINE_HELP_H_

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

namespace velta {

// Japanese --help and --version for the programs' command lines. Qt's own
// (addHelpOption, addVersionOption) describe themselves in English, and
// Qt's Japanese catalogue lacks those texts; the line is also read before
// any application object could load a catalogue.

// "-h, --help": このヘルプを表示して終了します。
QCommandLineOption JapaneseHelpOption();
// "-v, --version": バージョンを表示して終了します。
QCommandLineOption JapaneseVersionOption();

// parser.helpText() with Qt's headings in Japanese ("使い方:", "オプション:",
// "引数:", "[オプション]") and `program` as the program's name. The option
// lines keep Qt's layout ("  -h, --help  …", "  --dir <PATH>  …").
QString JapaneseHelpText(const QCommandLineParser& parser,
                         const QString& program);

// parser.errorText() in Japanese: Qt's messages about unknown options and
// missing or unexpected values. Other texts come back as they are.
QString JapaneseErrorText(const QCommandLineParser& parser);

}  // namespace velta

#endif  // VELTA_DESKTOP_COMMAND_LINE_HELP_H_
