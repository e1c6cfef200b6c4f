// veltactl sort FILE: the list sort that the server runs after every change,
// on any list file.

#include <exception>

#include "schedule/list_sort.h"
#include "tools/tool_command.h"

namespace velta {
namespace {

constexpr char kDescription[] =
    "予定リストファイルを月・日の順に、同じ日の中は名前と予定の順に並べ替え、"
    "その場で置き換えます。月・日の先頭の 0 は取り除きます。"
    "サーバーが変更のたびに行う並べ替えと同じ結果になります。";

int RunSort(const QStringList& arguments, ToolStreams& io) {
  int status = 0;
  const auto file =
      OneFileArgument("sort", kDescription, arguments, io, status);
  if (!file) return status;
  try {
    SortListFile(*file);
  } catch (const std::exception& error) {
    io.err << "veltactl sort: " << error.what() << "\n";
    return 1;
  }
  return 0;
}

const ToolCommandRegistration kSort({"sort",
                                     "予定リストファイルを日付順に並べ替えます",
                                     &RunSort});

}  // namespace
}  // namespace velta
