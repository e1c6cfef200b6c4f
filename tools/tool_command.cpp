/*
 * Keeps the registry of veltactl's subcommands and dispatches a command line to one of them. Each
 * command file holds a namespace-scope ToolCommandRegistration whose constructor appends to the
 * registry during static initialization. RunVeltactl expects the program name first and handles
 * help and version itself. It then runs the command whose name matches, passing the arguments
 * after the name. OneFileArgument and ToolPath are shared parsing helpers for the commands.
 */
#include "tools/tool_command.h"

#include <QCommandLineParser>
#include <QFile>
#include <algorithm>
#include <string>

namespace velta {
namespace {

// A function-local static is built on first use; registrations in other files run in unspecified
// order during static initialization and could otherwise touch the vector before it exists.
std::vector<ToolCommand>& Registry() {
  static std::vector<ToolCommand> commands;
  return commands;
}

std::string ToUtf8(const QString& text) { return text.toStdString(); }

void WriteUsage(std::ostream& stream) {
  stream << "使い方: veltactl コマンド [引数]\n\nコマンド:\n";
  for (const ToolCommand& command : ToolCommands()) {
    // Names shorter than 16 are padded to column 16; longer ones get one space. Example: "sort"
    // gets 12 spaces.
    stream << "  " << command.name
           << std::string(
                  command.name.size() < 16 ? 16 - command.name.size() : 1, ' ')
           << command.summary << "\n";
  }
  stream << "\nオプション:\n"
         << "  -h, --help      この説明を表示します\n"
         << "  --version       版を表示します\n"
         << "\n各コマンドの説明: veltactl コマンド --help\n";
}

}  // namespace

ToolCommandRegistration::ToolCommandRegistration(const ToolCommand& command) {
  Registry().push_back(command);
}

std::vector<ToolCommand> ToolCommands() {
  // A sorted copy, so the listing and the search do not depend on the order in which the files
  // registered.
  std::vector<ToolCommand> commands = Registry();
  std::sort(commands.begin(), commands.end(),
            [](const ToolCommand& a, const ToolCommand& b) {
              return a.name < b.name;
            });
  return commands;
}

int RunVeltactl(const QStringList& arguments, ToolStreams& io) {
  if (arguments.size() < 2) {
    io.err << "veltactl: コマンドを指定してください。\n\n";
    WriteUsage(io.err);
    return 1;
  }
  const QString name = arguments[1];
  if (name == "--help" || name == "-h" || name == "help") {
    WriteUsage(io.out);
    return 0;
  }
  if (name == "--version") {
    io.out << "veltactl " << VELTA_VERSION << "\n";
    return 0;
  }
  for (const ToolCommand& command : ToolCommands()) {
    if (name.toStdString() == command.name) {
      // mid(2) drops the program name and the command name.
      return command.run(arguments.mid(2), io);
    }
  }
  io.err << "veltactl: 「" << ToUtf8(name)
         << "」というコマンドはありません。\n\n";
  WriteUsage(io.err);
  return 1;
}

std::optional<std::filesystem::path> OneFileArgument(
    std::string_view command, std::string_view description,
    const QStringList& arguments, ToolStreams& io, int& status) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(description));
  parser.addPositionalArgument("FILE", "対象の予定リストファイル");
  const QCommandLineOption help({"h", "help"}, "この説明を表示します。");
  parser.addOption(help);
  const std::string usage =
      "使い方: veltactl " + std::string(command) + " FILE\n";
  // The program name is prepended because the parser takes the first element as that name.
  if (!parser.parse(QStringList{"veltactl"} + arguments)) {
    io.err << "veltactl " << command << ": " << ToUtf8(parser.errorText())
           << "\n"
           << usage;
    status = 1;
    return std::nullopt;
  }
  if (parser.isSet(help)) {
    io.out << usage << "\n" << description << "\n";
    status = 0;
    return std::nullopt;
  }
  const QStringList files = parser.positionalArguments();
  if (files.size() != 1) {
    io.err << "veltactl " << command
           << (files.empty() ? ": ファイルを指定してください。\n"
                             : ": ファイルは一つだけ指定してください。\n")
           << usage;
    status = 1;
    return std::nullopt;
  }
  // encodeName turns the argument back into the file system's 8-bit encoding, so non-ASCII names
  // reach the file system as typed.
  const QByteArray path = QFile::encodeName(files[0]);
  return std::filesystem::path(path.toStdString());
}

std::filesystem::path ToolPath(const QString& text) {
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

}  // namespace velta
