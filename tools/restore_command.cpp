// veltactl restore --at TIME: brings the whole list back to what it was at
// TIME, as the server's journal can make it again, by sending the running
// server one signed change that replaces the list. The server journals it
// like any other change, so a restore can itself be undone.

#include <QCommandLineParser>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "schedule/change_history.h"
#include "schedule/file_names.h"
#include "schedule/line_list.h"
#include "server/journal/journal.h"
#include "tools/server_change.h"
#include "tools/tool_command.h"

namespace velta {
namespace {

constexpr char kUsage[] =
    "使い方: veltactl restore --at \"YYYY-MM-DD HH:MM\" [--state DIR]"
    " [--journal PATH] [--server HOST[:PORT]]\n";
constexpr char kDescription[] =
    "予定表全体を、指定した日時の状態に戻します（その日時までの変更は残り、"
    "その後の変更は消えます）。戻す変更は動いているサーバーへ送られ、変更履歴"
    "に経路 veltactl の変更として残るので、veltactl undo で取り消せます。";
constexpr char kOptions[] =
    "  --at TIME               戻す日時（\"YYYY-MM-DD HH:MM\" または"
    " \"YYYY-MM-DD HH:MM:SS\"）\n"
    "  --state DIR             サーバーの共有フォルダ（既定は今のフォルダ）。"
    "velta.lst と velta.key を読みます\n"
    "  --journal PATH          変更履歴のファイル（既定は DIR/velta.journal）\n"
    "  --server HOST[:PORT]    サーバー（既定は 127.0.0.1:701）\n";

int UsageError(ToolStreams& io, const std::string& why) {
  io.err << "veltactl restore: " << why << "\n" << kUsage;
  return 1;
}

int RunRestore(const QStringList& arguments, ToolStreams& io) {
  QCommandLineParser parser;
  const QCommandLineOption help({"h", "help"}, "この説明を表示します。");
  // --at has no default. Its absence is rejected below before any file is read.
  const QCommandLineOption at("at", "日時", "TIME");
  const QCommandLineOption state("state", "共有フォルダ", "DIR", ".");
  const QCommandLineOption journal("journal", "変更履歴のファイル", "PATH");
  const QCommandLineOption server("server", "サーバー", "HOST[:PORT]");
  parser.addOptions({help, at, state, journal, server});
  if (!parser.parse(QStringList{"veltactl"} + arguments)) {
    return UsageError(io, parser.errorText().toStdString());
  }
  if (parser.isSet(help)) {
    io.out << kUsage << "\n" << kDescription << "\n\n" << kOptions;
    return 0;
  }
  if (!parser.positionalArguments().isEmpty()) {
    return UsageError(io,
                      "余分な引数があります: " +
                          parser.positionalArguments().join(' ').toStdString());
  }
  if (!parser.isSet(at)) {
    return UsageError(io, "--at で戻す日時を指定してください。");
  }
  const std::optional<std::int64_t> time =
      ParseLocalTime(parser.value(at).toStdString(), false);
  if (!time) {
    return UsageError(io, "--at は \"YYYY-MM-DD HH:MM\" で指定してください: " +
                              parser.value(at).toStdString());
  }
  // Without --server, a default-constructed ServerAddress is used. An unparsable --server gives an
  // empty optional, which is rejected.
  const std::optional<ServerAddress> address =
      parser.isSet(server)
          ? ParseServerAddress(parser.value(server).toStdString())
          : ServerAddress{};
  if (!address) {
    return UsageError(io,
                      "--server は HOST または HOST:PORT で指定してください: " +
                          parser.value(server).toStdString());
  }

  const std::filesystem::path folder = ToolPath(parser.value(state));
  LineList then;
  LineList now;
  try {
    Journal opened(ToolJournalPath(folder, ToolPath(parser.value(journal))),
                   Journal::Mode::kRead);
    // Before its beginning the journal knows nothing of the list.
    const std::int64_t beginning = opened.Beginning();
    // A time before the journal's first record is refused. The message shows that first time as
    // the earliest state that can be restored.
    if (*time < beginning) {
      io.err << "veltactl restore: 変更履歴は " << FormatLocalTime(beginning)
             << " からのものです。それより前には戻せません（戻せるのは "
             << FormatLocalTime(beginning) << " 以降の状態です）。\n";
      return 1;
    }
    // then is the list as the journal rebuilds it at the given time. now is the list file as it
    // stands in the shared folder.
    then = opened.ListAt(*time);
    now = LoadLines(folder / kListFileName);
  } catch (const std::exception& error) {
    io.err << "veltactl restore: " << error.what() << "\n";
    return 1;
  }
  const std::string when = FormatLocalTime(*time);
  LineList back;
  LineList gone;
  // As the report below uses them, back holds the lines the restore brings back and gone holds the
  // lines it drops.
  DiffLists(now, then, back, gone);
  // When the two lists already match, nothing is sent, so no empty change is journaled and the
  // status is 0.
  if (back.empty() && gone.empty()) {
    io.out << "予定表はすでに " << when
           << " の状態と同じです。何も送りませんでした。\n";
    return 0;
  }
  // The whole list is replaced in one change instead of line by line, so the restore is a single
  // journal record that one undo reverses. If sending fails, the status is 1.
  if (!SendToolChange("restore", folder, *address, ListChange::ReplaceAll(then),
                      io)) {
    return 1;
  }
  // The counts come from the diff, and then.size() is the length of the restored list.
  io.out << "予定表を " << when << " の状態に戻しました（" << back.size()
         << " 行を戻し、" << gone.size() << " 行を消しました）。予定表は "
         << then.size() << " 行になりました。\n";
  return 0;
}

const ToolCommandRegistration kRestore({"restore",
                                        "予定表を指定した日時の状態に戻します",
                                        &RunRestore});

}  // namespace
}  // namespace velta
