#ifndef VELTA_TOOLS_WEB_ACCESS_TOOL_H_
#define VELTA_TOOLS_WEB_ACCESS_TOOL_H_

#include <QString>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "server/http/web_credentials.h"
#include "tools/tool_command.h"

namespace velta {

// What the commands that change velta.web share (web-passphrase,
// web-password, feed-key). Each writes its Japanese error text to io.err
// as "veltactl COMMAND: …" and returns nothing on failure.

// The line "NAME [--state DIR] [--FLAG]" of a command about one member.
struct MemberCommandLine {
  std::string name;  // UTF-8
  std::filesystem::path folder;
  bool flag = false;
};
struct MemberCommandTexts {
  std::string_view command;      // "feed-key"
  std::string_view usage;        // "使い方: …\n"
  std::string_view description;  // for --help
  std::string_view options;      // for --help
  std::string_view flag;         // "revoke"
  std::string_view flag_help;
};
// The parsed line; nothing after --help (written to io.out, `status` 0)
// or a usage error (written to io.err with the usage, `status` 1).
std::optional<MemberCommandLine> ParseMemberCommand(
    const MemberCommandTexts& texts, const QStringList& arguments,
    ToolStreams& io, int& status);

// The shared folder `folder`, if it holds velta.lst: velta.web belongs
// beside the list the web side shows.
bool IsSharedFolder(std::string_view command,
                    const std::filesystem::path& folder, ToolStreams& io);

// The credentials of `folder`; nothing when velta.web cannot be read or is
// broken (it is then never overwritten).
std::optional<http::WebCredentials> ReadCredentialsFor(
    std::string_view command, const std::filesystem::path& folder,
    ToolStreams& io);

// Whether `name` (UTF-8) is a line of user.dat (CP932) in `folder`;
// nothing when user.dat cannot be read.
std::optional<bool> IsMemberName(std::string_view command,
                                 const std::filesystem::path& folder,
                                 const std::string& name, ToolStreams& io);

// A new secret (`what`: "合言葉" or "パスワード"): from standard input when
// it is no terminal (its first line, without the line end), otherwise asked
// for twice on the terminal without echo. Nothing when the two differ, the
// input cannot be read, or the secret is unfit (trust/passphrase.h).
std::optional<std::string> ReadNewSecret(std::string_view command,
                                         std::string_view what,
                                         ToolStreams& io);

// Overwrites a secret's bytes before it is let go.
void WipeSecret(std::string& secret);

}  // namespace velta

#endif  // VELTA_TOOLS_WEB_ACCESS_TOOL_H_
