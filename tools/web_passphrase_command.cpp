// veltactl web-passphrase: the office's passphrase for the web side.

#include <QCommandLineParser>
#include <exception>
#include <filesystem>
#include <string>

#include "server/http/web_credentials.h"
#include "tools/tool_command.h"
#include "tools/web_access_tool.h"
#include "trust/passphrase.h"

namespace velta {
namespace {

constexpr char kCommand[] = "web-passphrase";
constexpr char kUsage[] =
    "使い方: veltactl web-passphrase [--state DIR] [--remove]\n";
constexpr char kDescription[] =
    "ウェブ画面で予定を書き込むための事務所の合言葉を決めます（velta.web）。"
    "合言葉は標準入力がファイルやパイプならその一行目から、端末なら画面に"
    "出さずに二回たずねて読みます。8 文字以上にしてください。velta.web には"
    "合言葉そのものではなくハッシュだけを書きます。合言葉がない間、ウェブ画面"
    "は見るだけです。";
constexpr char kOptions[] =
    "  --state DIR   サーバーの共有フォルダ（既定は今のフォルダ）\n"
    "  --remove      合言葉を消します（ウェブ画面は見るだけになります）\n";

int RunWebPassphrase(const QStringList& arguments, ToolStreams& io) {
  QCommandLineParser parser;
  const QCommandLineOption help({"h", "help"}, "この説明を表示します。");
  const QCommandLineOption state("state", "共有フォルダ", "DIR", ".");
  const QCommandLineOption remove("remove", "合言葉を消します。");
  parser.addOptions({help, state, remove});
  if (!parser.parse(QStringList{"veltactl"} + arguments) ||
      !parser.positionalArguments().isEmpty()) {
    io.err << "veltactl web-passphrase: "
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
  if (!IsSharedFolder(kCommand, folder, io)) return 1;
  std::optional<http::WebCredentials> credentials =
      ReadCredentialsFor(kCommand, folder, io);
  if (!credentials) return 1;

  std::string done;
  if (parser.isSet(remove)) {
    if (credentials->passphrase_hash.empty()) {
      io.out << "合言葉はもともとありません。ウェブ画面は見るだけです。\n";
      return 0;
    }
    credentials->passphrase_hash.clear();
    done = "合言葉を消しました。ウェブ画面は見るだけになります。\n";
  } else {
    std::optional<std::string> passphrase =
        ReadNewSecret(kCommand, "合言葉", io);
    if (!passphrase) return 1;
    try {
      credentials->passphrase_hash = HashPassphrase(*passphrase);
    } catch (const std::exception& error) {
      WipeSecret(*passphrase);
      io.err << "veltactl web-passphrase: " << error.what() << "\n";
      return 1;
    }
    WipeSecret(*passphrase);
    done = "合言葉を設定しました。ウェブ画面で予定を書き込めます。\n";
  }
  try {
    http::WriteWebCredentials(folder, *credentials);
  } catch (const std::exception& error) {
    io.err << "veltactl web-passphrase: " << error.what() << "\n";
    return 1;
  }
  io.out << done;
  return 0;
}

const ToolCommandRegistration kWebPassphrase(
    {"web-passphrase", "ウェブ画面の合言葉を決めます・消します",
     &RunWebPassphrase});

}  // namespace
}  // namespace velta
