// veltactl check FILE: the lines of a list file that can never show on a
// date, with their line numbers.

#include <exception>

#include "calendar/day_line.h"
#include "schedule/cp932.h"
#include "schedule/file_system.h"
#include "schedule/list_order.h"
#include "tools/tool_command.h"

namespace velta {
namespace {

constexpr char kDescription[] =
    "予定リストファイルの読み取れない行（項目の数が合わない行、"
    "月・日が数字でない行）を行番号とともに表示します。"
    "そのような行があれば終了コードは 1 です。";

int RunCheck(const QStringList& arguments, ToolStreams& io) {
  int status = 0;
  const auto file =
      OneFileArgument("check", kDescription, arguments, io, status);
  if (!file) return status;
  std::string text;
  try {
    text = FileSystem::Default().ReadFile(*file);
  } catch (const std::exception& error) {
    io.err << "veltactl check: " << error.what() << "\n";
    return 1;
  }
  Cp932Converter converter;
  size_t number = 0;
  size_t malformed = 0;
  for (std::string_view line : SplitLineViews(text)) {
    ++number;
    const ParsedDayLine parsed = ParseDayLine(line);
    if (parsed.Valid() || parsed.problem == DayLineProblem::kEmpty) continue;
    ++malformed;
    io.out << number << "行目: " << DayLineProblemText(parsed.problem) << ": "
           << converter.ToUtf8(line) << "\n";
  }
  if (malformed == 0) return 0;
  io.err << "veltactl check: 読み取れない行が " << malformed
         << " 行あります。\n";
  return 1;
}

const ToolCommandRegistration kCheck(
    {"check", "予定リストファイルの読み取れない行を表示します", &RunCheck});

}  // namespace
}  // namespace velta
