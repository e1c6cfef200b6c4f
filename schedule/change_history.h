#ifndef VELTA_SCHEDULE_CHANGE_HISTORY_H_
#define VELTA_SCHEDULE_CHANGE_HISTORY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/cp932.h"
#include "schedule/line_list.h"
#include "schedule/list_change.h"

namespace velta {

// The roads a change takes to the server, as a signed notice names them
// (ASCII on the wire), and the names the history shows for them.
struct ChangeRoad {
  std::string_view code;
  std::string_view name;  // UTF-8
};
inline constexpr ChangeRoad kRoadEntry{"entry", "入力画面"};
inline constexpr ChangeRoad kRoadModify{"modify", "修正画面"};
inline constexpr ChangeRoad kRoadMonthDeletion{"month", "月指定データ削除"};
inline constexpr ChangeRoad kRoadOpenFile{"open", "ファイルを開く"};
inline constexpr ChangeRoad kRoadSort{"sort", "並べ替え"};
inline constexpr ChangeRoad kRoadCsv{"csv", "CSV取り込み"};
inline constexpr ChangeRoad kRoadUnreadable{"unreadable", "読めない行の削除"};
inline constexpr ChangeRoad kRoadUndo{"undo", "元に戻す"};
inline constexpr ChangeRoad kRoadLink{"link", "連携"};
inline constexpr ChangeRoad kRoadTool{"tool", "veltactl"};
inline constexpr ChangeRoad kRoadWeb{"web", "web"};
// Roads the server itself names.
inline constexpr ChangeRoad kRoadBare{"bare", "旧版の通知"};
inline constexpr ChangeRoad kRoadTidy{"tidy", "整理"};
inline constexpr ChangeRoad kRoadOutside{"outside", "直接編集"};

// The name a road code is shown by; an unknown code as it is (never more
// than 32 bytes of it), no code as "".
std::string RoadName(std::string_view code);

// One applied change as the server's journal keeps it: the lines it really
// added and removed, whatever the steps that were sent.
struct ChangeRecord {
  std::int64_t id = 0;
  std::int64_t time = 0;  // seconds since the epoch
  std::string member;     // UTF-8, as the sender's settings name the member
  std::string address;    // the sender's dotted address, "" for the server
  std::string road;       // UTF-8, RoadName of what the sender said
  LineList added;         // CP932
  LineList removed;       // CP932

  friend bool operator==(const ChangeRecord&, const ChangeRecord&) = default;
};

// The lines `after` has more of than `before` (in `after`'s order) and the
// ones it has fewer of (in `before`'s order): what a change really did,
// whatever its steps.
void DiffLists(const LineList& before, const LineList& after, LineList& added,
               LineList& removed);

// History on the server connection: per change one header line
//   "#" ID TAB TIME TAB MEMBER TAB ADDRESS TAB ROAD CR LF
// then "+" line CR LF for every added line and "-" line CR LF for every
// removed one. CP932 throughout; a tab or line end inside a header field
// becomes a space.
std::string EncodeHistory(const std::vector<ChangeRecord>& records,
                          Cp932Converter& converter);
// Nothing when `text` is malformed.
std::optional<std::vector<ChangeRecord>> DecodeHistory(
    std::string_view text, Cp932Converter& converter);

// What undoing `record` does to the list `current`: the change to send,
// and the lines it cannot restore. An added line still in the list is
// taken out; a removed line is put back unless the list holds it again.
// An added line that is no longer there was changed again since: it is
// named, and so are the lines the record removed on the same day (the
// ones it replaced), which stay out rather than stand beside the newer
// line.
struct UndoPlan {
  ListChange change;
  LineList not_restored;  // CP932
};
UndoPlan PlanUndo(const ChangeRecord& record, const LineList& current);

}  // namespace velta

#endif  // VELTA_SCHEDULE_CHANGE_HISTORY_H_
