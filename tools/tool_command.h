#ifndef VELTA_TOOLS_TOOL_COMMAND_H_
#define VELTA_TOOLS_TOOL_COMMAND_H_

#include <QStringList>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace velta {

// Where a command writes: results to "out", Japanese error texts to "err".
struct ToolStreams {
  std::ostream& out;
  std::ostream& err;
};

// One subcommand of veltactl. Each lives in a file of its own and registers
// itself with a namespace-scope ToolCommandRegistration, so a new subcommand
// is one more source file in tools/CMakeLists.txt.
struct ToolCommand {
  std::string_view name;     // "sort"
  std::string_view summary;  // one Japanese line for the command list
  // Runs with the arguments after the command name; returns the exit status
  // (0 success, 1 failure).
  int (*run)(const QStringList& arguments, ToolStreams& io);
};

struct ToolCommandRegistration {
  explicit ToolCommandRegistration(const ToolCommand& command);
};

// The registered commands in order of their names.
std::vector<ToolCommand> ToolCommands();

// veltactl itself: "arguments" starts with the program name, then the
// command name and its arguments. Returns the exit status.
int RunVeltactl(const QStringList& arguments, ToolStreams& io);

// A path given on the command line, in the file system's encoding.
std::filesystem::path ToolPath(const QString& text);

// Parses the arguments of a command that takes one file. On --help or a
// usage error writes the text (help to "out", errors to "err") and sets
// "status"; returns the file otherwise.
std::optional<std::filesystem::path> OneFileArgument(
    std::string_view command, std::string_view description,
    const QStringList& arguments, ToolStreams& io, int& status);

}  // namespace velta

#endif  // VELTA_TOOLS_TOOL_COMMAND_H_
