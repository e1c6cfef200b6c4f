// veltactl undo ID: takes back one change of the server's journal. The
// inverse change is made against the list as it stands now and sent to the
// running server as one signed change, so the server stays the only writer
// of the list and journals the undo like any other change.

#include <QCommandLineParser>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "schedule/change_history.h"
#include "schedule/cp932.h"
#include "schedule/file_names.h"
#include "schedule/line_list.h"
#include "server/journal/journal.h"
#include "tools/server_change.h"
#include "tools/tool_command.h"

namespace velta {
namespace {

constexpr char kUsage[] =
    "使い方: veltactl undo ID [--state DIR] [--journal PATH]"
    " [--server HOST[:PORT]]\n";
constexpr char kDescription[] =
    "変更履歴の番号 ID の変更を元に戻します（番号は veltactl history で表示"
    "されます）。戻す変更は動いているサーバーへ送られ、変更履歴には経路"
    " veltactl の変更として残ります。その後さらに変更された行は戻さず、"
    "名前を挙げて知らせます。";
constexpr char kOptions[] =
    "  --state DIR             サーバーの共有フォルダ（既定は今のフォルダ）。"
    "velta.lst と velta.key を読みます\n"
    "  --journal PATH          変更履歴のファイル（既定は DIR/velta.journal）\n"
    "  --server HOST[:PORT]    サーバー（既定は 127.0.0.1:701）\n";

// Returns the exit status so callers can return it directly.
int UsageError(ToolStreams& io, const std::string& why) {
  io.err << "veltactl undo: " << why << "\n" << kUsage;
  return 1;
}

// Joins the lines, converted to UTF-8, with " / "; an empty list gives "".
std::string LinesText(const LineList& lines, Cp932Converter& converter) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += " / ";
    text += converter.ToUtf8(line);
  }
  return text;
}

int RunUndo(const QStringList& arguments, ToolStreams& io) {
  QCommandLineParser parser;
  parser.addPositionalArgument("ID", "元に戻す変更の番号");
  const QCommandLineOption help({"h", "help"}, "この説明を表示します。");
  const QCommandLineOption state("state", "共有フォルダ", "DIR", ".");
  const QCommandLineOption journal("journal", "変更履歴のファイル", "PATH");
  const QCommandLineOption server("server", "サーバー", "HOST[:PORT]");
  parser.addOptions({help, state, journal, server});
  if (!parser.parse(QStringList{"veltactl"} + arguments)) {
    return UsageError(io, parser.errorText().toStdString());
  }
  if (parser.isSet(help)) {
    io.out << kUsage << "\n" << kDescription << "\n\n" << kOptions;
    return 0;
  }
  const QStringList positional = parser.positionalArguments();
  if (positional.size() != 1) {
    return UsageError(io, positional.empty()
                              ? "元に戻す変更の番号を指定してください。"
                              : "変更の番号は一つだけ指定してください。");
  }
  bool ok = false;
  // Non-numeric text leaves ok false; 0 and negative numbers pass toLongLong and are refused by id
  // < 1.
  const std::int64_t id = positional[0].toLongLong(&ok);
  if (!ok || id < 1) {
    return UsageError(io, "変更の番号は 1 以上の数で指定してください: " +
                              positional[0].toStdString());
  }
  // Without --server the default ServerAddress is used.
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
  std::optional<ChangeRecord> record;
  LineList current;
  // The journal is opened only for reading. The list is loaded only when the record exists, so an
  // unknown ID is reported even where no list file is present.
  try {
    Journal opened(ToolJournalPath(folder, ToolPath(parser.value(journal))),
                   Journal::Mode::kRead);
    record = opened.Find(id);
    if (record) current = LoadLines(folder / kListFileName);
  } catch (const std::exception& error) {
    io.err << "veltactl undo: " << error.what() << "\n";
    return 1;
  }
  if (!record) {
    io.err
        << "veltactl undo: 変更 " << id
        << " は変更履歴にありません（古い変更は整理されているかもしれません。"
           "番号は veltactl history で確かめてください）。\n";
    return 1;
  }

  Cp932Converter converter;
  // Heading such as "変更 2（time member road）"; an empty member or road is left out with its space.
  std::string change =
      "変更 " + std::to_string(id) + "（" + FormatLocalTime(record->time);
  for (const std::string* part : {&record->member, &record->road}) {
    if (!part->empty()) change += " " + *part;
  }
  change += "）";
  const std::string not_restored =
      "次の行はその後変更されているため戻せませんでした: ";
  // When the plan is empty and some lines could not be restored, nothing at all can be undone, so
  // the status is 1. Otherwise either the record added and removed no lines, as a sort does, or
  // the list already matches; both finish with 0 without contacting the server.
  const UndoPlan plan = PlanUndo(*record, current);
  if (plan.change.empty()) {
    if (!plan.not_restored.empty()) {
      io.err << "veltactl undo: " << not_restored
             << LinesText(plan.not_restored, converter) << "\n"
             << "veltactl undo: " << change
             << "のうち戻せる行はありません。何も送りませんでした。\n";
      return 1;
    }
    io.out
        << change
        << (record->added.empty() && record->removed.empty()
                ? "は行を増やしも消しもしていないため、戻すものはありません。"
                : "はすでに元に戻っています。")
        << "何も送りませんでした。\n";
    return 0;
  }
  // SendToolChange has already written the reason to err.
  if (!SendToolChange("undo", folder, *address, plan.change, io)) return 1;
  io.out << change << "を元に戻しました:\n";
  for (const ChangeStep& step : plan.change.steps) {
    io.out << "  "
           << SignedLineText(step.op == ChangeStep::Op::kAdd, step.line,
                             converter)
           << "\n";
  }
  // A partial undo still ends with 0: the restored lines go to out, the lines left alone to err.
  if (!plan.not_restored.empty()) {
    io.err << "veltactl undo: " << not_restored
           << LinesText(plan.not_restored, converter) << "\n";
  }
  return 0;
}

const ToolCommandRegistration kUndo({"undo",
                                     "変更履歴の一つの変更を元に戻します",
                                     &RunUndo});

}  // namespace
}  // namespace velta
