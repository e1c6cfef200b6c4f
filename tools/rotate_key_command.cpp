// veltactl rotate-key: a new key for the shared folder.

#include <QCommandLineParser>
#include <exception>
#include <filesystem>
#include <string>

#include "schedule/file_names.h"
#include "tools/tool_command.h"
#include "trust/folder_key.h"

namespace velta {
namespace {

// Shown by --help after the usage line and before the options.
constexpr char kDescription[] =
    "共有フォルダの鍵（velta.key）を新しく作ります。古い鍵で署名された変更は"
    "受け付けられなくなり、動いているクライアントは次の変更のときに新しい鍵を"
    "読み直します。";
constexpr char kUsage[] = "使い方: veltactl rotate-key [--state DIR]\n";
constexpr char kOptions[] =
    "  --state DIR   サーバーの共有フォルダ（既定は今のフォルダ）。velta.lst の"
    "あるフォルダでなければなりません\n";

// Returns 1 on a usage error, on a folder without the list file, or when CreateFolderKey throws; 0
// after the new key is written.
int RunRotateKey(const QStringList& arguments, ToolStreams& io) {
  QCommandLineParser parser;
  const QCommandLineOption help({"h", "help"}, "この説明を表示します。");
  const QCommandLineOption state(
      "state", "サーバーの共有フォルダ（既定は今のフォルダ）", "DIR", ".");
  parser.addOption(help);
  parser.addOption(state);
  // The program name is prepended because QCommandLineParser treats the first element as that
  // name. An extra positional argument parses without error text, so the fallback message names
  // it.
  if (!parser.parse(QStringList{"veltactl"} + arguments) ||
      !parser.positionalArguments().isEmpty()) {
    io.err << "veltactl rotate-key: "
           << (parser.errorText().isEmpty()
                   ? std::string("余分な引数があります。")
                   : parser.errorText().toStdString())
           << "\n"
           << kUsage;
    return 1;
  }
  if (parser.isSet(help)) {
    io.out << kUsage << "\n" << kDescription << "\n\n" << kOptions;
    return 0;
  }
  const std::filesystem::path folder = ToolPath(parser.value(state));
  // A key belongs beside the list it guards; anywhere else it guards
  // nothing and only confuses.
  if (!std::filesystem::exists(folder / kListFileName)) {
    io.err << "veltactl rotate-key: " << (folder / kListFileName).string()
           << " がありません。共有フォルダで実行するか --state で指定して"
              "ください。\n";
    return 1;
  }
  try {
    CreateFolderKey(folder);
  } catch (const std::exception& error) {
    io.err << "veltactl rotate-key: " << error.what() << "\n";
    return 1;
  }
  io.out << KeyPath(folder).string()
         << " に新しい鍵を書きました。古い鍵による変更は受け付けられません。\n";
  return 0;
}

// Built during static initialization, which adds rotate-key to the registry before main runs.
const ToolCommandRegistration kRotateKey(
    {"rotate-key", "共有フォルダの鍵を新しく作ります", &RunRotateKey});

}  // namespace
}  // namespace velta
