// veltactl web-password: a member's own password for the web side.

#include <exception>
#include <filesystem>
#include <string>

#include "server/http/web_credentials.h"
#include "tools/tool_command.h"
#include "tools/web_access_tool.h"
#include "trust/passphrase.h"

namespace velta {
namespace {

constexpr char kCommand[] = "web-password";
constexpr char kUsage[] =
    "使い方: veltactl web-password NAME [--state DIR] [--remove]\n";
constexpr char kDescription[] =
    "user.dat の一人に、ウェブ画面に入るための自分のパスワードを決めます"
    "（velta.web）。その人は事務所の合言葉でも自分のパスワードでも入れます。"
    "パスワードは標準入力がファイルやパイプならその一行目から、端末なら画面に"
    "出さずに二回たずねて読みます。8 文字以上にしてください。velta.web には"
    "ハッシュだけを書きます。事務所の合言葉（veltactl web-passphrase）がない"
    "間は、誰もウェブ画面で書き込めません。";
constexpr char kOptions[] =
    "  --state DIR   サーバーの共有フォルダ（既定は今のフォルダ）\n"
    "  --remove      その人のパスワードを消します\n";

int RunWebPassword(const QStringList& arguments, ToolStreams& io) {
  int status = 0;
  const std::optional<MemberCommandLine> line = ParseMemberCommand(
      {kCommand, kUsage, kDescription, kOptions, "remove", "パスワードを消します。"}, arguments, io,
      status);
  if (!line) return status;
  const std::string& name = line->name;
  const std::filesystem::path& folder = line->folder;
  if (!IsSharedFolder(kCommand, folder, io)) return 1;
  std::optional<http::WebCredentials> credentials =
      ReadCredentialsFor(kCommand, folder, io);
  if (!credentials) return 1;

  // A member who left user.dat may still lose the password.
  const bool has_password = credentials->passwords.contains(name);
  if (!(line->flag && has_password)) {
    const std::optional<bool> member = IsMemberName(kCommand, folder, name, io);
    if (!member) return 1;
    if (!*member) {
      io.err << "veltactl web-password: 「" << name
             << "」は user.dat にありません。\n";
      return 1;
    }
  }

  std::string done;
  if (line->flag) {
    if (!has_password) {
      io.out << name << " さんにはもともと自分のパスワードがありません。\n";
      return 0;
    }
    credentials->passwords.erase(name);
    done = name + " さんのパスワードを消しました。\n";
  } else {
    std::optional<std::string> password =
        ReadNewSecret(kCommand, "パスワード", io);
    if (!password) return 1;
    try {
      credentials->passwords[name] = HashPassphrase(*password);
    } catch (const std::exception& error) {
      WipeSecret(*password);
      io.err << "veltactl web-password: " << error.what() << "\n";
      return 1;
    }
    WipeSecret(*password);
    done = name + " さんのパスワードを設定しました。\n";
    if (credentials->passphrase_hash.empty()) {
      done +=
          "事務所の合言葉がまだないため、ウェブ画面は見るだけです。"
          "veltactl web-passphrase で合言葉を決めてください。\n";
    }
  }
  try {
    http::WriteWebCredentials(folder, *credentials);
  } catch (const std::exception& error) {
    io.err << "veltactl web-password: " << error.what() << "\n";
    return 1;
  }
  io.out << done;
  return 0;
}

const ToolCommandRegistration kWebPassword(
    {"web-password", "ウェブ画面に入る本人のパスワードを決めます",
     &RunWebPassword});

}  // namespace
}  // namespace velta
