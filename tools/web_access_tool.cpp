/*
 * Provides the shared steps of member-related veltactl commands. ParseMemberCommand turns
 * arguments into a name, a state folder and one command-specific flag. IsSharedFolder,
 * ReadCredentialsFor and IsMemberName each check the folder and write their own error message,
 * prefixed with the command name, to io.err. ReadNewSecret reads a passphrase from standard input,
 * prompting twice with echo off when input is a terminal, and zeroes every rejected copy. NoEcho
 * and the signal handler share saved_terminal and echo_off, so an interrupt at the prompt still
 * restores the terminal.
 */
#include "tools/web_access_tool.h"

#include <QCommandLineParser>

#include <signal.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "schedule/cp932.h"
#include "schedule/file_names.h"
#include "schedule/line_list.h"
#include "trust/passphrase.h"

namespace velta {
namespace {

// Longer input is no passphrase that anybody types.
constexpr std::size_t kMaxSecretBytes = 1024;

enum class LineResult { kRead, kTooLong, kFailed };

// One line of standard input, without its line end (LF or CR LF); the end
// of the input ends the line too. Reads byte by byte, so nothing after the
// line is taken from the input, and the whole of a long line, so nothing
// of it is left on a terminal for the shell.
LineResult ReadLine(std::string& line) {
  line.clear();
  bool too_long = false;
  for (;;) {
    char c;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LineResult::kFailed;
    if (n == 0 || c == '\n') break;
    // Up to kMaxSecretBytes + 1 bytes are kept, so a line of 1024 bytes ending in CR LF still
    // fits: 1025 bytes are stored, the CR is dropped, and 1024 remain, giving kRead. Bytes past
    // that limit are read and discarded.
    if (line.size() > kMaxSecretBytes) {
      too_long = true;
    } else {
      line += c;
    }
  }
  // Empty input, or an immediate end of input, gives an empty line with kRead.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return too_long || line.size() > kMaxSecretBytes ? LineResult::kTooLong
                                                   : LineResult::kRead;
}

// Zeroing comes before clear(), because clear() only changes the size and leaves the bytes in the
// buffer.
void Wipe(std::string& secret) {
  sodium_memzero(secret.data(), secret.size());
  secret.clear();
}

// The terminal's settings while echo is off, for the signal handler that
// puts them back when the program is interrupted at the prompt.
struct termios saved_terminal;
// This is volatile sig_atomic_t because the signal handler reads it.
volatile sig_atomic_t echo_off = 0;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The handler restores the default action and raises the signal again, so the process still ends
// as the signal dictates, now with echo back on.
extern "C" void RestoreTerminalAndDie(int signal_number) {
  if (echo_off) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Turns the terminal's echo off for its lifetime; the line end the user
// types is still shown.
class NoEcho {
 public:
  NoEcho() {
    // When standard input is not a terminal, no handlers are installed and active_ stays false, so
    // the destructor does nothing.
    if (::tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return;
    struct sigaction action {};
    action.sa_handler = &RestoreTerminalAndDie;
    sigemptyset(&action.sa_mask);
    // Handlers are installed before echo is turned off, so an interrupt never finds echo off
    // without a handler to restore it.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], &action, &previous_[i]);
    }
    struct termios quiet = saved_terminal;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    // TCSAFLUSH drops input typed before the prompt. If this call fails, active_ is still set, so
    // the old handlers are put back.
    echo_off = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    active_ = true;
  }
  ~NoEcho() {
    if (!active_) return;
    if (echo_off) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    // echo_off is cleared before the old handlers return, so a later signal does not reapply
    // settings that are already restored.
    echo_off = 0;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
  }
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;

 private:
  bool active_ = false;
  struct sigaction previous_[std::size(kSignals)];
};

std::string Prefix(std::string_view command) {
  return "veltactl " + std::string(command) + ": ";
}

}  // namespace

void WipeSecret(std::string& secret) { Wipe(secret); }

std::optional<MemberCommandLine> ParseMemberCommand(
    const MemberCommandTexts& texts, const QStringList& arguments,
    ToolStreams& io, int& status) {
  // Both usage errors and help return nullopt. status tells them apart (1 or 0), and on success it
  // is left untouched.
  const auto usage_error = [&](const std::string& why) {
    io.err << "veltactl " << texts.command << ": " << why << "\n"
           << texts.usage;
    status = 1;
    return std::nullopt;
  };
  QCommandLineParser parser;
  parser.addPositionalArgument("NAME", "user.dat にある名前");
  const QCommandLineOption help({"h", "help"}, "この説明を表示します。");
  const QCommandLineOption state("state", "共有フォルダ", "DIR", ".");
  const QCommandLineOption flag(QString::fromUtf8(texts.flag.data(),
                                                  texts.flag.size()),
                                QString::fromUtf8(texts.flag_help.data(),
                                                  texts.flag_help.size()));
  parser.addOptions({help, state, flag});
  // QCommandLineParser treats the first element as the program name, so one is prepended here.
  if (!parser.parse(QStringList{"veltactl"} + arguments)) {
    return usage_error(parser.errorText().toStdString());
  }
  if (parser.isSet(help)) {
    io.out << texts.usage << "\n" << texts.description << "\n\n"
           << texts.options;
    status = 0;
    return std::nullopt;
  }
  const QStringList positional = parser.positionalArguments();
  // Exactly one non-empty NAME is required. Zero names, or one empty name, gets the "specify a
  // name" message.
  if (positional.size() != 1 || positional[0].isEmpty()) {
    return usage_error(positional.size() > 1 ? "名前は一つだけ指定してください。"
                                             : "名前を指定してください。");
  }
  return MemberCommandLine{positional[0].toStdString(),
                           ToolPath(parser.value(state)), parser.isSet(flag)};
}

bool IsSharedFolder(std::string_view command,
                    const std::filesystem::path& folder, ToolStreams& io) {
  if (std::filesystem::exists(folder / kListFileName)) return true;
  io.err << Prefix(command) << (folder / kListFileName).string()
         << " がありません。共有フォルダで実行するか --state で指定して"
            "ください。\n";
  return false;
}

std::optional<http::WebCredentials> ReadCredentialsFor(
    std::string_view command, const std::filesystem::path& folder,
    ToolStreams& io) {
  http::WebCredentialsReading reading = http::ReadWebCredentials(folder);
  if (!reading.credentials) {
    io.err << Prefix(command) << reading.problem
           << "。直すまで変更しません。\n";
  }
  // When reading fails, this returns the empty optional.
  return std::move(reading.credentials);
}

std::optional<bool> IsMemberName(std::string_view command,
                                 const std::filesystem::path& folder,
                                 const std::string& name, ToolStreams& io) {
  try {
    Cp932Converter converter;
    for (const std::string& line : LoadLines(folder / kUserFileName)) {
      // Lines of the user file are CP932, so each is converted before being compared with the
      // UTF-8 name. Empty lines are skipped.
      if (!line.empty() && converter.ToUtf8(line) == name) return true;
    }
    return false;
  } catch (const std::exception& error) {
    io.err << Prefix(command) << error.what() << "\n";
    return std::nullopt;
  }
}

std::optional<std::string> ReadNewSecret(std::string_view command,
                                         std::string_view what,
                                         ToolStreams& io) {
  std::string secret;
  LineResult result;
  if (!::isatty(STDIN_FILENO)) {
    // Piped input is read once, with no prompt and no confirmation.
    result = ReadLine(secret);
  } else {
    NoEcho no_echo;
    io.err << "新しい" << what << ": " << std::flush;
    result = ReadLine(secret);
    if (result == LineResult::kRead) {
      std::string again;
      io.err << "もう一度: " << std::flush;
      result = ReadLine(again);
      // The sizes are compared first because sodium_memcmp needs equal lengths. It then compares
      // the bytes in constant time.
      const bool same =
          result == LineResult::kRead && again.size() == secret.size() &&
          sodium_memcmp(again.data(), secret.data(), secret.size()) == 0;
      Wipe(again);
      // A failed second read is not a mismatch. It is reported below as too long or unreadable.
      if (result == LineResult::kRead && !same) {
        Wipe(secret);
        io.err << Prefix(command)
               << "二回の入力が違います。何も変えていません。\n";
        return std::nullopt;
      }
    }
  }
  if (result != LineResult::kRead) {
    Wipe(secret);
    io.err << Prefix(command)
           << (result == LineResult::kTooLong
                   ? std::string(what) + "が長すぎます（" +
                         std::to_string(kMaxSecretBytes) + " バイトまで）。\n"
                   : std::string("標準入力を読めません。\n"));
    return std::nullopt;
  }
  // Even a correctly entered secret is refused when PassphraseProblem names a problem.
  if (const std::string problem = PassphraseProblem(secret); !problem.empty()) {
    Wipe(secret);
    io.err << Prefix(command) << what << "を設定できません: " << problem
           << "\n";
    return std::nullopt;
  }
  return secret;
}

}  // namespace velta
