// veltactl history: the changes the server applied to the list, as its
// journal keeps them, newest first, one change a line:
//   ID TAB YYYY-MM-DD HH:MM:SS TAB member TAB road TAB address TAB content
// The journal is only read, so this runs beside the server.

#include <QCommandLineParser>
#include <exception>
#include <filesystem>
#include <regex>
#include <string>

#include "schedule/change_history.h"
#include "schedule/cp932.h"
#include "server/journal/journal.h"
#include "tools/server_change.h"
#include "tools/tool_command.h"

namespace velta {
namespace {

constexpr char kUsage[] =
    "使い方: veltactl history [--state DIR] [--journal PATH] [--member NAME]"
    " [--since DATE] [--day M/D] [--limit N]\n";
constexpr char kDescription[] =
    "サーバーの変更履歴を新しい順に、一つの変更を一行で表示します: 番号、日時、"
    "名前、経路、アドレス、内容（＋は増えた行、－は消えた行）をタブで区切り"
    "ます。番号は veltactl undo で使います。";
constexpr char kOptions[] =
    "  --state DIR      サーバーの共有フォルダ（既定は今のフォルダ）\n"
    "  --journal PATH   変更履歴のファイル（既定は DIR/velta.journal）\n"
    "  --member NAME    この名前の人の変更だけ\n"
    "  --since DATE     この日時からの変更だけ（YYYY-MM-DD または"
    " \"YYYY-MM-DD HH:MM\"）\n"
    "  --day M/D        この月日の行を増やしたか消した変更だけ（例: 9/24）\n"
    "  --limit N        新しいものから N 件まで\n";

// A change of more lines shows its first ones and how many more it has.
constexpr std::size_t kShownLines = 10;

// A field of the output line: its separators become spaces.
std::string Field(std::string text) {
  // Tabs and line breaks inside a field would split the record. Replacing them keeps one change
  // per line with exactly six tab-separated fields.
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

// Added lines come first, then removed ones, joined by " / " and capped at kShownLines. For
// example, 7 added and 5 removed show all 7 added and 3 removed, then "…（ほか 2 行）".
std::string ContentText(const ChangeRecord& record, Cp932Converter& converter) {
  const std::size_t total = record.added.size() + record.removed.size();
  // A record can carry no added or removed lines. It gets this fixed text instead of an empty
  // field.
  if (total == 0) return "（行の増減なし）";
  std::string text;
  std::size_t shown = 0;
  for (const auto& [added, lines] :
       {std::pair{true, &record.added}, std::pair{false, &record.removed}}) {
    for (const std::string& line : *lines) {
      // The break leaves only the inner loop. The removed lines' loop then stops at once, because
      // shown is still at the cap.
      if (shown == kShownLines) break;
      // The separator goes before every line except the first one shown.
      if (shown++ > 0) text += " / ";
      text += SignedLineText(added, line, converter);
    }
  }
  if (shown < total) {
    text += " / …（ほか " + std::to_string(total - shown) + " 行）";
  }
  return text;
}

// "M/D" of a day that some year has; nothing otherwise.
std::optional<std::pair<int, int>> ParseDay(const std::string& text) {
  // regex_match needs the whole text to match, so "9/24" and "09/24" pass and "9/24/1" does not.
  // The regex is static, so it is compiled once.
  static const std::regex kForm(R"((\d{1,2})/(\d{1,2}))");
  std::smatch match;
  if (!std::regex_match(text, match, kForm)) return std::nullopt;
  // February has 29 days here, so 2/29 is accepted as a day that some year has.
  constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // stoi cannot overflow, because each group holds at most two digits.
  const int month = std::stoi(match[1].str());
  const int day = std::stoi(match[2].str());
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1]) {
    return std::nullopt;
  }
  return std::pair(month, day);
}

int UsageError(ToolStreams& io, const std::string& why) {
  io.err << "veltactl history: " << why << "\n" << kUsage;
  return 1;
}

int RunHistory(const QStringList& arguments, ToolStreams& io) {
  QCommandLineParser parser;
  const QCommandLineOption help({"h", "help"}, "この説明を表示します。");
  const QCommandLineOption state("state", "共有フォルダ", "DIR", ".");
  const QCommandLineOption journal("journal", "変更履歴のファイル", "PATH");
  const QCommandLineOption member("member", "名前", "NAME");
  const QCommandLineOption since("since", "日時", "DATE");
  const QCommandLineOption day("day", "月日", "M/D");
  const QCommandLineOption limit("limit", "件数", "N");
  parser.addOptions({help, state, journal, member, since, day, limit});
  if (!parser.parse(QStringList{"veltactl"} + arguments)) {
    return UsageError(io, parser.errorText().toStdString());
  }
  if (parser.isSet(help)) {
    io.out << kUsage << "\n" << kDescription << "\n\n" << kOptions;
    return 0;
  }
  // history takes no positional arguments. Any leftover text is reported as extra.
  if (!parser.positionalArguments().isEmpty()) {
    return UsageError(io,
                      "余分な引数があります: " +
                          parser.positionalArguments().join(' ').toStdString());
  }
  Journal::Query query;
  // value() is empty when --member is not given.
  query.member = parser.value(member).toStdString();
  if (parser.isSet(since)) {
    const std::string text = parser.value(since).toStdString();
    const std::optional<std::int64_t> time = ParseLocalTime(text, true);
    if (!time) {
      return UsageError(io,
                        "--since は YYYY-MM-DD または \"YYYY-MM-DD "
                        "HH:MM\" で指定してください: " +
                            text);
    }
    // Query.since 0 means every change; a time before 1970 is the same.
    query.since = std::max<std::int64_t>(*time, 0);
  }
  if (parser.isSet(day)) {
    const std::string text = parser.value(day).toStdString();
    // query.day gets the result even on failure, but that path returns at once.
    query.day = ParseDay(text);
    if (!query.day) {
      return UsageError(
          io, "--day は 月/日 で指定してください（例: 9/24）: " + text);
    }
  }
  if (parser.isSet(limit)) {
    bool ok = false;
    // toInt parses "0" and "-5", so the range check is what rejects them. It also clears ok for
    // text such as "ten".
    query.limit = parser.value(limit).toInt(&ok);
    if (!ok || query.limit < 1) {
      return UsageError(io, "--limit は 1 以上の数で指定してください: " +
                                parser.value(limit).toStdString());
    }
  }

  // The folder comes from --state, which defaults to ".". An unset --journal gives an empty value
  // here.
  const std::filesystem::path path = ToolJournalPath(
      ToolPath(parser.value(state)), ToolPath(parser.value(journal)));
  std::vector<ChangeRecord> records;
  try {
    // The journal is opened read-only. Any failure to open or query it ends with status 1 and the
    // error text.
    Journal opened(path, Journal::Mode::kRead);
    records = opened.History(query);
  } catch (const std::exception& error) {
    io.err << "veltactl history: " << error.what() << "\n";
    return 1;
  }
  // Finding no matching change is not an error. The message goes to the error stream and the
  // status is 0.
  if (records.empty()) {
    io.err << "veltactl history: 該当する変更はありません。\n";
    return 0;
  }
  Cp932Converter converter;
  for (const ChangeRecord& record : records) {
    // Each line holds the id, the local time, the member, the road, the address and the content,
    // in that order.
    io.out << record.id << '\t' << FormatLocalTime(record.time) << '\t'
           << Field(record.member) << '\t' << Field(record.road) << '\t'
           << Field(record.address) << '\t' << ContentText(record, converter)
           << '\n';
  }
  return 0;
}

const ToolCommandRegistration kHistory(
    {"history", "サーバーの変更履歴を新しい順に表示します", &RunHistory});

}  // namespace
}  // namespace velta
