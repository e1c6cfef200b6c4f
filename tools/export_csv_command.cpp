// veltactl export-csv [--month N] [--utf8] [--output OUT] [--members USERS]
// FILE: the list as a CSV table for spreadsheets (date, member, text), the
// same table as the client's "CSVに書き出し". Member names come from
// "user.dat" beside FILE or from USERS.

#include <QCommandLineParser>
#include <exception>
#include <filesystem>
#include <optional>

#include "schedule/atomic_file.h"
#include "schedule/file_names.h"
#include "schedule/line_list.h"
#include "schedule/list_csv.h"
#include "tools/tool_command.h"

namespace velta {
namespace {

constexpr char kUsage[] =
    "使い方: veltactl export-csv [--month N] [--utf8] [--output OUT]"
    " [--members USERS] FILE\n";
// Also given to the parser as the application description, and printed by hand in the --help text.
constexpr char kDescription[] =
    "予定リストファイルを CSV（日付,名前,予定）で書き出します。"
    "名前は同じフォルダの user.dat（--members で指定したときはそのファイル）"
    "から求めます。user.dat がなければ警告を表示し、名前の列を空にします。"
    "既定は Shift-JIS・CR LF で標準出力へ書きます。";

int RunExportCsv(const QStringList& arguments, ToolStreams& io) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromUtf8(kDescription));
  parser.addPositionalArgument("FILE", "対象の予定リストファイル");
  const QCommandLineOption help({"h", "help"}, "この説明を表示します。");
  const QCommandLineOption month(
      "month", "この月 (1～12) の予定だけを書き出します。", "N");
  const QCommandLineOption utf8(
      "utf8", "Shift-JIS ではなく BOM 付きの UTF-8 で書き出します。");
  const QCommandLineOption output(
      {"o", "output"}, "標準出力ではなくこのファイルへ書き出します。", "OUT");
  const QCommandLineOption members(
      "members", "FILE と同じフォルダの user.dat の代わりに使う名簿です。",
      "USERS");
  parser.addOptions({help, month, utf8, output, members});
  // The fixed first element is taken by QCommandLineParser::parse as the program name.
  if (!parser.parse(QStringList{"veltactl"} + arguments)) {
    io.err << "veltactl export-csv: " << parser.errorText().toStdString()
           << "\n"
           << kUsage;
    return 1;
  }
  if (parser.isSet(help)) {
    // The option table is written out here instead of taken from the parser, so it must be kept in
    // step with the options above.
    io.out << kUsage << "\n"
           << kDescription << "\n\n"
           << "  --month N          この月 (1～12) の予定だけを書き出します\n"
           << "  --utf8             BOM 付きの UTF-8 で書き出します\n"
           << "  -o, --output OUT   標準出力ではなく OUT へ書き出します\n"
           << "  --members USERS    同じフォルダの user.dat の代わりに名簿 "
              "USERS を使います\n";
    return 0;
  }
  const QStringList files = parser.positionalArguments();
  // Exactly one FILE is accepted. The two messages tell none apart from too many.
  if (files.size() != 1) {
    io.err << "veltactl export-csv: "
           << (files.empty() ? "ファイルを指定してください。\n"
                             : "ファイルは一つだけ指定してください。\n")
           << kUsage;
    return 1;
  }
  // Left empty when --month is absent. Only a checked value from 1 to 12 is ever stored.
  std::optional<int> only_month;
  if (parser.isSet(month)) {
    bool ok = false;
    // toInt clears ok for text such as "abc". "13" parses but fails the range check, and "09"
    // parses as 9.
    const int value = parser.value(month).toInt(&ok);
    if (!ok || value < 1 || value > 12) {
      io.err << "veltactl export-csv: 月は 1 から 12 で指定してください: "
             << parser.value(month).toStdString() << "\n";
      return 1;
    }
    only_month = value;
  }
  const std::filesystem::path file = ToolPath(files[0]);
  try {
    // A list that cannot be loaded throws, which ends in the catch below with status 1.
    const LineList lines = LoadLines(file);
    // A member list named on the command line must be there; without the
    // one beside the list every entry is written with an empty name, which
    // is said.
    LineList names;
    if (parser.isSet(members)) {
      names = LoadLines(ToolPath(parser.value(members)));
    } else {
      // A bare name such as "velta.lst" has an empty parent, so the member file is looked for in
      // the current folder.
      const std::filesystem::path folder = file.parent_path().empty()
                                               ? std::filesystem::path(".")
                                               : file.parent_path();
      const std::filesystem::path users = folder / kUserFileName;
      if (std::filesystem::exists(users)) {
        names = LoadLines(users);
      } else {
        io.err << "veltactl export-csv: 警告: 名簿 " << users.string()
               << " がありません。名前の列は空になります（--members で名簿を"
                  "指定できます）。\n";
      }
    }
    const CsvExport csv = ExportListCsv(
        lines, names, only_month,
        parser.isSet(utf8) ? CsvEncoding::kUtf8Bom : CsvEncoding::kShiftJis);
    if (parser.isSet(output)) {
      // With --output the CSV goes to a file through ReplaceFile, and standard output stays empty.
      ReplaceFile(ToolPath(parser.value(output)), csv.bytes);
    } else {
      io.out << csv.bytes;
    }
    // The skipped count goes to the error stream after the CSV, so it never mixes into CSV written
    // to standard output.
    if (csv.skipped > 0) {
      io.err << "veltactl export-csv: 日付が月・日の形でない " << csv.skipped
             << " 行は含めていません。\n";
    }
  } catch (const std::exception& error) {
    io.err << "veltactl export-csv: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

const ToolCommandRegistration kExportCsv(
    {"export-csv", "予定リストを CSV で書き出します", &RunExportCsv});

}  // namespace
}  // namespace velta
