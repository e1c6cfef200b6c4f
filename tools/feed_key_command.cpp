// veltactl feed-key: the secret address of a member's calendar feed.

#include <exception>
#include <filesystem>
#include <limits>
#include <string>

#include "server/http/web_credentials.h"
#include "tools/tool_command.h"
#include "tools/web_access_tool.h"
#include "trust/folder_key.h"
#include "trust/passphrase.h"

namespace velta {
namespace {

// Passed to every shared helper, which prefixes its messages with it.
constexpr char kCommand[] = "feed-key";
constexpr char kUsage[] =
    "使い方: veltactl feed-key NAME [--state DIR] [--revoke]\n";
constexpr char kDescription[] =
    "user.dat の一人の予定を iCalendar で読むための秘密のアドレス"
    "（/velta.ics?key=…）を表示します。初めてのときはアドレスを作ります"
    "（velta.web）。サーバーのアドレスの後ろに付けて、カレンダーアプリに登録"
    "してください。--revoke は今のアドレスを使えなくし、新しいアドレスを表示"
    "します。共有フォルダの鍵を新しくする（veltactl rotate-key）と、全員の"
    "アドレスが変わります。";
constexpr char kOptions[] =
    "  --state DIR   サーバーの共有フォルダ（既定は今のフォルダ）\n"
    "  --revoke      今のアドレスを無効にして新しいアドレスを作ります\n";

int RunFeedKey(const QStringList& arguments, ToolStreams& io) {
  int status = 0;
  // The extra option "revoke" named here is returned as line->flag.
  const std::optional<MemberCommandLine> line = ParseMemberCommand(
      {kCommand, kUsage, kDescription, kOptions, "revoke", "今のアドレスを無効にします。"}, arguments, io,
      status);
  if (!line) return status;
  const std::string& name = line->name;
  const std::filesystem::path& folder = line->folder;
  if (!IsSharedFolder(kCommand, folder, io)) return 1;
  std::optional<http::WebCredentials> credentials =
      ReadCredentialsFor(kCommand, folder, io);
  if (!credentials) return 1;

  // feed_generations maps a member name to the generation of that member's current address. No
  // entry means no address has been issued yet.
  const auto issued = credentials->feed_generations.find(name);
  const bool has_feed = issued != credentials->feed_generations.end();
  // The address of a member who left user.dat may still be revoked.
  if (!(line->flag && has_feed)) {
    // The user.dat check is skipped only when --revoke targets an address that already exists.
    const std::optional<bool> member = IsMemberName(kCommand, folder, name, io);
    if (!member) return 1;
    if (!*member) {
      io.err << "veltactl feed-key: 「" << name
             << "」は user.dat にありません。\n";
      return 1;
    }
  }
  // Read only after the member checks pass, and needed both to issue a new address and to show an
  // existing one.
  const KeyReading key = ReadFolderKey(folder);
  if (!key.key) {
    io.err << "veltactl feed-key: " << key.problem
           << "。veltsrv を一度起動すると作られます。\n";
    return 1;
  }

  // Generation 0 means nothing has been issued. A first request stores 1, and --revoke on
  // generation 3 stores 4. Because the address is derived from the folder key, the name and the
  // generation, a new generation gives a different address.
  std::uint32_t generation = has_feed ? issued->second : 0;
  const bool changed = line->flag || !has_feed;
  if (changed) {
    // Stops ++generation from wrapping back to 0.
    if (generation == std::numeric_limits<std::uint32_t>::max()) {
      io.err << "veltactl feed-key: " << name
             << " さんのアドレスはこれ以上作り直せません。\n";
      return 1;
    }
    credentials->feed_generations[name] = ++generation;
    try {
      // The new generation is written before anything is printed, so a printed address is always
      // one that has been stored. Without --revoke and with an existing address, nothing is
      // written and the same address is shown again.
      http::WriteWebCredentials(folder, *credentials);
    } catch (const std::exception& error) {
      io.err << "veltactl feed-key: " << error.what() << "\n";
      return 1;
    }
  }
  io.out << "/velta.ics?key=" << FeedKey(*key.key, name, generation) << "\n";
  if (line->flag && has_feed) {
    // Sent to the error stream so that standard output holds only the address.
    io.err << name << " さんの前のアドレスは使えなくなりました。\n";
  }
  return 0;
}

const ToolCommandRegistration kFeedKey(
    {"feed-key", "本人の予定の iCalendar 用の秘密のアドレスを表示します",
     &RunFeedKey});

}  // namespace
}  // namespace velta
