/*
 * Sends one signed list change from veltactl to the running server over TCP and turns the server's
 * answer into a ServerReply. The helpers for the journal commands sit beside it: server addresses,
 * login names, local times and one-line change texts. SendSignedChange encodes and size-checks the
 * payload, then opens a Connection. It reads frames until a greeting supplies the nonce, sends the
 * hello marker and the notice signed over that nonce as notice 1, and reads frames until one
 * answers number 1. The Connection's socket is non-blocking and every wait is a poll against a
 * deadline, with unframed bytes left to its FrameReader between calls.
 */
#include "tools/server_change.h"

#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <regex>
#include <vector>

#include "schedule/change_history.h"
#include "schedule/server_frames.h"
#include "server/journal/journal.h"
#include "trust/notice_mac.h"

namespace velta {
namespace {

using Clock = std::chrono::steady_clock;

// Past deadlines clamp to 0, so poll returns at once instead of receiving a negative timeout,
// which poll treats as waiting forever. Example: 250 ms ahead gives 250; 10 ms past gives 0.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - Clock::now())
                        .count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Why a connect failed, for the administrator.
std::string ConnectErrorText(int error) {
  // ETIMEDOUT arrives here both from the kernel and from Connect itself when its poll deadline
  // runs out.
  switch (error) {
    case ECONNREFUSED:
      return "接続を拒否されました。veltsrv が動いているか、ポートが合って"
             "いるか確かめてください";
    case ETIMEDOUT:
      return "応答がありません";
    case EHOSTUNREACH:
    case ENETUNREACH:
      return "相手に届きません";
    default:
      return std::strerror(error);
  }
}

// Turns the reason field of a refusal frame into advice; a reason matching none of the known
// constants is shown as it came.
std::string RefusalText(std::string_view why) {
  if (why == kRefusedMac) {
    return "鍵が合いません。--state の共有フォルダの velta.key がサーバーの鍵と"
           "同じか確かめてください";
  }
  if (why == kRefusedNoKey) return "サーバーに使える鍵がありません";
  if (why == kRefusedReplay) return "同じ番号の変更がすでに届いています";
  if (why == kRefusedFormat) return "変更の形式が正しくありません";
  if (why == kRefusedJournal) return "サーバーの変更履歴が使えません";
  return "理由: " + std::string(why);
}

// Whether `fd` is ready for `events` (or has an error or its end to tell)
// before the deadline.
bool Ready(int fd, short events, Clock::time_point deadline) {
  // poll is retried only when a signal interrupted it, and each retry recomputes the time left
  // from the same deadline, so retries never stretch the total wait. Any ready result counts,
  // including error or hang-up events, since revents is not checked; the following recv or send
  // then meets the error.
  for (;;) {
    pollfd watch{fd, events, 0};
    const int ready = ::poll(&watch, 1, MillisecondsLeft(deadline));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

// One connection to the server. The socket is non-blocking, and every wait
// is a poll(2) bounded by a deadline, so nothing here can hang.
class Connection {
 public:
  // fd_ starts at -1, meaning not connected; copying is deleted so the destructor closes each
  // socket exactly once.
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (fd_ >= 0) ::close(fd_);
  }

  // "" once connected, otherwise why not.
  std::string Open(const ServerAddress& server, Clock::time_point deadline) {
    // AF_INET limits the lookup to IPv4 addresses, so a name that has only IPv6 addresses fails
    // here.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int looked_up =
        ::getaddrinfo(server.host.c_str(), server.port.c_str(), &hints, &found);
    if (looked_up != 0) {
      return "サーバー " + server.host + ":" + server.port +
             " のアドレスが見つかりません（" + ::gai_strerror(looked_up) + "）";
    }
    // error keeps the errno of the last address tried. The loop stops at the first address that
    // connects (fd_ then set). All attempts share one deadline, so a slow first address leaves
    // less time for the rest.
    int error = ETIMEDOUT;
    for (const addrinfo* at = found; at != nullptr && fd_ < 0;
         at = at->ai_next) {
      error = Connect(*at, deadline);
    }
    ::freeaddrinfo(found);
    if (fd_ >= 0) return "";
    return "サーバー " + server.host + ":" + server.port +
           " に接続できません（" + ConnectErrorText(error) + "）";
  }

  // kFrame when `frame` was filled, kTimeout when the deadline passed without a complete frame,
  // kClosed on end of stream or a receive error.
  enum class Wait { kFrame, kTimeout, kClosed };
  // The next frame from the server; other bytes (list texts) are passed
  // over.
  Wait NextFrame(ServerFrame& frame, Clock::time_point deadline) {
    for (;;) {
      // Frames already buffered are drained before polling, since one recv can carry several
      // frames and a buffered frame would otherwise wait for bytes that may never come. Items
      // other than frames are skipped until Next reports kNone.
      for (FrameReader::Item item;
           (item = reader_.Next(frame)) != FrameReader::Item::kNone;) {
        if (item == FrameReader::Item::kFrame) return Wait::kFrame;
      }
      if (!Ready(fd_, POLLIN, deadline)) return Wait::kTimeout;
      char buffer[4096];
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      // On a non-blocking socket recv gives EAGAIN rather than blocking when readiness was
      // spurious; that and EINTR go back to the poll.
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // got == 0 is the peer's orderly close; any other receive error is reported the same way.
      if (got <= 0) return Wait::kClosed;
      reader_.Append(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
  }

  // "" once every byte is sent, otherwise why not.
  std::string SendAll(std::string_view bytes, Clock::time_point deadline) {
    // send may take fewer bytes than offered, so the rest is kept by remove_prefix and sent after
    // the next POLLOUT. MSG_NOSIGNAL makes a closed peer fail the send with an errno instead of
    // raising SIGPIPE, which would end veltactl.
    while (!bytes.empty()) {
      if (!Ready(fd_, POLLOUT, deadline))
        return "送信できません（応答がありません）";
      const ssize_t sent =
          ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (sent < 0)
        return std::string("送信できません（") + std::strerror(errno) + "）";
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return "";
  }

 private:
  // 0 once connected (fd_ is then the socket), otherwise the errno.
  int Connect(const addrinfo& address, Clock::time_point deadline) {
    // SOCK_NONBLOCK makes connect return EINPROGRESS instead of blocking, so the wait can be
    // bounded by the deadline; SOCK_CLOEXEC keeps the socket out of programs started later.
    const int fd = ::socket(address.ai_family,
                            address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                            address.ai_protocol);
    if (fd < 0) return errno;
    int error = 0;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
      error = errno;
      // Once a pending connect makes the socket writable the handshake has ended either way;
      // SO_ERROR then tells which, 0 for connected or the errno such as ECONNREFUSED. If
      // getsockopt itself fails, its own errno is returned.
      if (error == EINPROGRESS) {
        error = Ready(fd, POLLOUT, deadline) ? 0 : ETIMEDOUT;
        socklen_t length = sizeof error;
        if (error == 0 &&
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
          error = errno;
        }
      }
    }
    // A failed socket is closed here, so only a connected socket ever reaches fd_.
    if (error != 0) {
      ::close(fd);
      return error;
    }
    fd_ = fd;
    return 0;
  }

  int fd_ = -1;
  // Holds received bytes not yet formed into a frame; it persists across NextFrame calls, so bytes
  // that arrive with the greeting are still there for the answer wait.
  FrameReader reader_;
};

}  // namespace

// Splits at the last colon: host before it, port after. Without a colon the whole text is the host
// and the port keeps its default. Only an all-digit port is range-checked; any other port is kept
// as a service name for getaddrinfo. Examples: "srv" gives srv:701, "srv:8080" is kept, "srv:0"
// and ":701" give nothing, "srv:http" is kept unchecked.
std::optional<ServerAddress> ParseServerAddress(std::string_view text) {
  ServerAddress address;
  const std::size_t colon = text.rfind(':');
  address.host = std::string(text.substr(0, colon));
  if (colon != std::string_view::npos) {
    address.port = std::string(text.substr(colon + 1));
    if (address.port.empty()) return std::nullopt;
    if (address.port.find_first_not_of("0123456789") == std::string::npos) {
      int number = 0;
      // With only digits, from_chars can fail only by overflow, as for "99999999999"; that is
      // refused like 70000.
      const auto [end, error] =
          std::from_chars(address.port.data(),
                          address.port.data() + address.port.size(), number);
      if (error != std::errc() || number < 1 || number > 65535) {
        return std::nullopt;
      }
    }
  }
  if (address.host.empty()) return std::nullopt;
  return address;
}

// Each phase (connect, greeting, send, answer) gets a fresh deadline of timeout_ms, so the whole
// call may last several times the timeout. Every failure before the answer phase is kUnreachable;
// silence or a close after the notice is sent is kNoAnswer, since the change may have been
// applied.
ServerReply SendSignedChange(const ServerAddress& server, const FolderKey& key,
                             const SignedChange& change, int timeout_ms) {
  using Outcome = ServerReply::Outcome;
  const std::string payload = EncodeSignedPayload(change);
  // The size is checked before any connection, so an oversized change never reaches the server.
  if (payload.size() > kMaxChangeBodyBytes) {
    return {Outcome::kUnreachable,
            "変更が大きすぎて送れません（" + std::to_string(payload.size()) +
                " バイト。サーバーが受け取るのは " +
                std::to_string(kMaxChangeBodyBytes) + " バイトまでです）"};
  }
  const std::string where = server.host + ":" + server.port;
  const auto timeout = std::chrono::milliseconds(timeout_ms);
  Connection connection;
  if (std::string why = connection.Open(server, Clock::now() + timeout);
      !why.empty()) {
    return {Outcome::kUnreachable, why};
  }

  // The greeting gives the nonce that the notice's MAC binds.
  std::string nonce;
  ServerFrame frame;
  for (const auto deadline = Clock::now() + timeout; nonce.empty();) {
    switch (connection.NextFrame(frame, deadline)) {
      case Connection::Wait::kFrame:
        // This break leaves only the switch; the for loop keeps reading until a greeting sets the
        // nonce.
        if (frame.kind != kGreetingFrame) break;
        // The greeting must carry exactly the version and the nonce; any other version stops
        // before anything is sent.
        if (frame.fields.size() != 2 || frame.fields[0] != kProtocolVersion) {
          return {Outcome::kUnreachable,
                  "サーバー " + where +
                      " は知らない版のプロトコルで話しています。変更は送って"
                      "いません"};
        }
        nonce = frame.fields[1];
        break;
      case Connection::Wait::kTimeout:
        return {Outcome::kUnreachable,
                "サーバー " + where +
                    " から挨拶がありません（古い版の veltsrv か、veltsrv では"
                    "ないかもしれません）。変更は送っていません"};
      case Connection::Wait::kClosed:
        return {
            Outcome::kUnreachable,
            "サーバー " + where + " が接続を閉じました。変更は送っていません"};
    }
  }

  // One notice per connection, so the answer is recognised by "1" in its first field.
  constexpr std::uint64_t kNumber = 1;
  const std::string notice =
      std::string(kClientHello) + SignNotice(key, nonce, kNumber, payload);
  if (std::string why = connection.SendAll(notice, Clock::now() + timeout);
      !why.empty()) {
    return {Outcome::kUnreachable, "サーバー " + where + " へ変更を" + why +
                                       "。変更は反映されていません"};
  }

  const std::string number = std::to_string(kNumber);
  const std::string unknown =
      "。変更が反映されたかどうかは veltactl history で確かめてください";
  // Frames without fields or answering another number are skipped. kTaken gives kApplied, kFailed
  // gives kNotSaved, and kRefused gives kRefused with the reason from a second field when there is
  // one.
  for (const auto deadline = Clock::now() + timeout;;) {
    switch (connection.NextFrame(frame, deadline)) {
      case Connection::Wait::kFrame:
        if (frame.fields.empty() || frame.fields[0] != number) break;
        if (frame.kind == kTakenFrame) return {Outcome::kApplied, ""};
        if (frame.kind == kFailedFrame) {
          return {Outcome::kNotSaved,
                  "サーバーが予定表を保存できませんでした。変更は反映されて"
                  "いません（理由はサーバーのログにあります）"};
        }
        if (frame.kind == kRefusedFrame) {
          return {
              Outcome::kRefused,
              "サーバーに変更を受け付けられませんでした（" +
                  RefusalText(frame.fields.size() > 1 ? frame.fields[1] : "") +
                  "）。予定表は変わっていません"};
        }
        break;
      case Connection::Wait::kTimeout:
        // Integer division: the default 10000 ms prints 10; 1500 ms would print 1.
        return {Outcome::kNoAnswer, "サーバー " + where + " から " +
                                        std::to_string(timeout_ms / 1000) +
                                        " 秒以内に返事がありませんでした" +
                                        unknown};
      case Connection::Wait::kClosed:
        return {
            Outcome::kNoAnswer,
            "サーバー " + where + " が返事をせずに接続を閉じました" + unknown};
    }
  }
}

// getlogin_r names the user who logged in on the terminal, which stays the same under sudo. When
// it fails or is empty, the passwd entry of the real uid is used, and as a last resort "uid N".
std::string ToolMemberName() {
  char login[256] = {};
  if (::getlogin_r(login, sizeof login) == 0 && login[0] != '\0') {
    return login;
  }
  // Room for the passwd entry's strings; an entry needing more makes getpwuid_r fail, and the uid
  // text is used.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) ==
          0 &&
      found != nullptr) {
    return found->pw_name;
  }
  return "uid " + std::to_string(::getuid());
}

// The key is read before anything else, so a missing or bad key stops without any network traffic.
// The reply's message is printed with a closing "。"; only kApplied returns true.
bool SendToolChange(std::string_view command,
                    const std::filesystem::path& folder,
                    const ServerAddress& server, const ListChange& change,
                    ToolStreams& io) {
  const KeyReading key = ReadFolderKey(folder);
  if (!key.key) {
    io.err << "veltactl " << command << ": 共有フォルダの鍵を読めません（"
           << key.problem
           << "）。変更は送っていません。--state でサーバーの共有フォルダを"
              "指定してください。\n";
    return false;
  }
  SignedChange signed_change;
  signed_change.change = change;
  signed_change.road = std::string(kRoadTool.code);
  try {
    // The member name is sent in CP932, as the journal stores it.
    signed_change.member = Cp932Converter().FromUtf8(ToolMemberName());
  } catch (const EncodingError&) {
    // A login name Shift-JIS cannot hold: the change goes without one.
  }
  const ServerReply reply = SendSignedChange(server, *key.key, signed_change);
  if (reply.outcome == ServerReply::Outcome::kApplied) return true;
  io.err << "veltactl " << command << ": " << reply.message << "。\n";
  return false;
}

std::filesystem::path ToolJournalPath(const std::filesystem::path& folder,
                                      const std::filesystem::path& journal) {
  // An empty path means no --journal was given.
  return journal.empty() ? folder / kJournalFileName : journal;
}

// The regex must match the whole text. Groups 1–3 are the date, 4–5 hour and minute, and 6
// optional seconds; a missing group counts as 0, so a date alone means its midnight. Month and day
// are not range-checked here: the mktime round trip below catches them. Example: month 2, day 30
// comes back as a day of month 3, tm_mon differs, and nothing is returned.
std::optional<std::int64_t> ParseLocalTime(std::string_view text,
                                           bool date_alone) {
  static const std::regex kForm(
      R"((\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?)");
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_match(text.begin(), text.end(), match, kForm)) {
    return std::nullopt;
  }
  if (!match[4].matched && !date_alone) return std::nullopt;
  const auto number = [&match](int index) {
    // Each group holds at most four digits, so stoi cannot overflow.
    return match[index].matched ? std::stoi(match[index].str()) : 0;
  };
  std::tm wanted{};
  wanted.tm_year = number(1) - 1900;
  wanted.tm_mon = number(2) - 1;
  wanted.tm_mday = number(3);
  wanted.tm_hour = number(4);
  wanted.tm_min = number(5);
  wanted.tm_sec = number(6);
  // -1 lets mktime decide from the zone rules whether summer time applies.
  wanted.tm_isdst = -1;
  // The regex allows hours up to 99 and minutes up to 99, so these limits are checked explicitly.
  if (wanted.tm_hour > 23 || wanted.tm_min > 59 || wanted.tm_sec > 59) {
    return std::nullopt;
  }
  // mktime moves a day or time that does not exist (2月30日, an hour
  // skipped by summer time) to one that does: such a text is refused.
  std::tm made = wanted;
  const std::time_t time = std::mktime(&made);
  if (made.tm_year != wanted.tm_year || made.tm_mon != wanted.tm_mon ||
      made.tm_mday != wanted.tm_mday || made.tm_hour != wanted.tm_hour ||
      made.tm_min != wanted.tm_min || made.tm_sec != wanted.tm_sec) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(time);
}

// Uses the process's time zone (TZ), as ParseLocalTime does, so the two round-trip. 32 bytes hold
// the 19-character form with a four-digit year.
std::string FormatLocalTime(std::int64_t time) {
  const std::time_t seconds = static_cast<std::time_t>(time);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string SignedLineText(bool added, std::string_view cp932_line,
                           Cp932Converter& converter) {
  std::string text = added ? "＋" : "－";
  text += converter.ToUtf8(cp932_line);
  for (char& c : text) {
    // Replacing bytes after conversion to UTF-8 is exact: tab, CR and LF bytes never occur inside
    // UTF-8 multi-byte sequences.
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

}  // namespace velta
