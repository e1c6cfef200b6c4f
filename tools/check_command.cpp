// veltactl check FILE: the lines of a list file that can never show on a
// date, or that are not Shift-JIS text, with their line numbers.

#include <exception>
#include <string>
#include <vector>

#include "calendar/day_line.h"
#include "schedule/cp932.h"
#include "schedule/file_system.h"
#include "schedule/list_order.h"
#include "tools/tool_command.h"

namespace velta {
namespace {

constexpr char kDescription[] =
    "予定リストファイルの、どの日付にも表示されない行と Shift-JIS (CP932) "
    "として読めない行を行番号とともに表示します。調べるのは、項目の数、"
    "月・日が数字であること、ありえない月（1～12 以外）と日（その月にない日。"
    "2月は 29 日まで）、読めないバイトです。問題がなければ「問題はありません"
    "（N 行）」と表示し、問題のある行があれば終了コードは 1 です。";

// The last day a month can have in some year; 0 for no month.
int LongestMonth(int32_t month) {
  switch (month) {
    case 2:
      return 29;
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    default:
      return month >= 1 && month <= 12 ? 31 : 0;
  }
}

// Why a line of the day-line grammar names no date that any year has.
std::vector<std::string> DateProblems(const ParsedDayLine& line) {
  std::vector<std::string> problems;
  const int last = LongestMonth(line.month);
  if (last == 0) {
    problems.push_back("月 " + std::to_string(line.month) +
                       " はありません（月は 1～12）");
    return problems;
  }
  const std::string month = std::to_string(line.month) + "月";
  if (line.nth_weekday) {
    if (line.nth < 1 || line.nth > 5) {
      problems.push_back(month + "の第 " + std::to_string(line.nth) +
                         " 週はありません（1～5）");
    }
    if (line.weekday < 1 || line.weekday > 7) {
      problems.push_back("曜日 " + std::to_string(line.weekday) +
                         " はありません（1＝日曜～7＝土曜）");
    }
  } else if (line.day < 1 || line.day > last) {
    problems.push_back(month + " " + std::to_string(line.day) +
                       " 日はありません（" + month + "は 1～" +
                       std::to_string(last) + " 日）");
  }
  return problems;
}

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
  size_t faulty = 0;
  for (std::string_view line : SplitLineViews(text)) {
    ++number;
    // CP932 cannot hold U+FFFD, so the decoder writes it only for bytes
    // that are no character.
    const std::string shown = converter.ToUtf8(line);
    std::vector<std::string> problems;
    if (shown.find("\uFFFD") != std::string::npos) {
      problems.push_back(
          "Shift-JIS (CP932) として読めないバイトがあります（「\uFFFD」の"
          "ところ）");
    }
    const ParsedDayLine parsed = ParseDayLine(line);
    if (parsed.Valid()) {
      for (std::string& problem : DateProblems(parsed)) {
        problems.push_back(std::move(problem));
      }
    } else if (parsed.problem != DayLineProblem::kEmpty) {
      problems.push_back(DayLineProblemText(parsed.problem));
    }
    if (problems.empty()) continue;
    ++faulty;
    for (const std::string& problem : problems) {
      io.out << number << "行目: " << problem << ": " << shown << "\n";
    }
  }
  if (faulty == 0) {
    io.out << "問題はありません（" << number << " 行）\n";
    return 0;
  }
  io.err << "veltactl check: " << number << " 行のうち問題のある行が "
         << faulty << " 行あります。\n";
  return 1;
}

const ToolCommandRegistration kCheck(
    {"check", "予定リストファイルの問題のある行を表示します", &RunCheck});

}  // namespace
}  // namespace velta
