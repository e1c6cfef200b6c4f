#ifndef VELTA_CLIENT_HISTORY_HISTORY_TEXT_H_
#define VELTA_CLIENT_HISTORY_HISTORY_TEXT_H_

#include <ctime>
#include <string>

#include "schedule/change_history.h"
#include "schedule/cp932.h"

namespace velta {

// The texts of the window 変更履歴 (UTF-8).
inline constexpr char kHistoryCaption[] = "変更履歴";
inline constexpr char kUndoQuestion[] = "この変更を元に戻しますか？";
inline constexpr char kNothingToUndoMessage[] =
    "この変更で変わった行は、どれもすでに元の状態です。";
// How many changes the window asks for.
inline constexpr int kHistoryRows = 200;

// "2026/12/13 14:05" in local time.
std::string HistoryTimeText(std::time_t time);
// A schedule line as the history shows it: "9/24 佐藤年休"; another line
// as it is.
std::string HistoryLineText(std::string_view line, Cp932Converter& converter);
// What a change did, "＋9/24 佐藤年休" and "－…" joined by "　"; at most
// `most` lines, then "ほか N 行".
std::string HistoryContentText(const ChangeRecord& record,
                               Cp932Converter& converter,
                               std::size_t most = 6);
// Said after an undo that could not restore every line; empty when it
// could.
std::string NotRestoredText(const UndoPlan& plan, Cp932Converter& converter);

}  // namespace velta

#endif  // VELTA_CLIENT_HISTORY_HISTORY_TEXT_H_
