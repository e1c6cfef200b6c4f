#ifndef VELTA_TOOLS_SERVER_CHANGE_H_
#define VELTA_TOOLS_SERVER_CHANGE_H_

// What the journal commands of veltactl share: one signed change sent to the
// running server, as a client of this version sends it, and the local times
// an administrator writes on the command line and reads in the history.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "schedule/cp932.h"
#include "schedule/list_change.h"
#include "tools/tool_command.h"
#include "trust/folder_key.h"

namespace velta {

// How long the server may take to greet, and then to answer a change.
inline constexpr int kServerAnswerMs = 10000;

// Where the server listens: a dotted IPv4 address or a name, and a port
// number or service name.
struct ServerAddress {
  std::string host = "127.0.0.1";
  std::string port = "701";
};

// "HOST" or "HOST:PORT"; nothing for an empty host, an empty port or a port
// number out of 1 to 65535.
std::optional<ServerAddress> ParseServerAddress(std::string_view text);

struct ServerReply {
  enum class Outcome {
    kApplied,      // "\0K N": applied and saved
    kNotSaved,     // "\0F N": the server could not save it; nothing applies
    kRefused,      // "\0X N WHY": refused, nothing applies
    kNoAnswer,     // connected, but no answer in time: maybe applied
    kUnreachable,  // no server, or not one of this version: not sent
  };
  Outcome outcome = Outcome::kUnreachable;
  std::string message;  // Japanese, for every outcome but kApplied
};

// Connects to `server`, waits for its greeting, says hello and sends
// `change` signed with `key` as the connection's notice 1, then waits for the
// server's answer to it. Each wait ends after `timeout_ms`. Never throws.
ServerReply SendSignedChange(const ServerAddress& server, const FolderKey& key,
                             const SignedChange& change,
                             int timeout_ms = kServerAnswerMs);

// The login name of the user running veltactl (the one who logged in, also
// under sudo), as the journal names the member of a change.
std::string ToolMemberName();

// Sends `change` by veltactl's road with the key of the shared folder
// `folder`, naming ToolMemberName() as its member. On any failure writes
// "veltactl COMMAND: why" to io.err and returns false; true once the
// server applied and saved the change.
bool SendToolChange(std::string_view command,
                    const std::filesystem::path& folder,
                    const ServerAddress& server, const ListChange& change,
                    ToolStreams& io);

// The journal of the server whose shared folder is `folder`, found as
// veltsrv finds it: `journal` when given (not empty), otherwise
// "velta.journal" in the folder.
std::filesystem::path ToolJournalPath(const std::filesystem::path& folder,
                                      const std::filesystem::path& journal);

// A local time written "YYYY-MM-DD HH:MM" or "YYYY-MM-DD HH:MM:SS", and when
// `date_alone` also "YYYY-MM-DD" (its midnight), as seconds since the epoch.
// Nothing for another form or a date or time that does not exist.
std::optional<std::int64_t> ParseLocalTime(std::string_view text,
                                           bool date_alone);
// "YYYY-MM-DD HH:MM:SS" in local time.
std::string FormatLocalTime(std::int64_t time);

// "＋line" or "－line", the CP932 line shown as UTF-8, with tabs and line
// ends made spaces so it stays on one line of output.
std::string SignedLineText(bool added, std::string_view cp932_line,
                           Cp932Converter& converter);

}  // namespace velta

#endif  // VELTA_TOOLS_SERVER_CHANGE_H_
