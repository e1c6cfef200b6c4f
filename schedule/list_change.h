#ifndef VELTA_SCHEDULE_LIST_CHANGE_H_
#define VELTA_SCHEDULE_LIST_CHANGE_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "schedule/line_list.h"
#include "schedule/list_collator.h"

namespace velta {

// One step of a change to the schedule list. Lines are CP932 bytes without
// their line end.
struct ChangeStep {
  enum class Op {
    kAdd,            // `line` becomes a new line of the list
    kRemove,         // the first line equal to `line` goes
    kDeleteMonth,    // every line of `month` goes (月指定データ削除)
    kKeepOnlyMonth,  // every line of another month goes
    kReplaceAll,     // the list is emptied; the kAdd steps after it refill it
  };
  Op op = Op::kAdd;
  std::string line;
  int month = 0;  // 1 to 12, for the two month steps

  friend bool operator==(const ChangeStep&, const ChangeStep&) = default;
};

// What one member did to the list, as the server applies it to the list it
// holds at that moment: steps in order. An empty change asks only for the
// list to be sorted and published again.
struct ListChange {
  std::vector<ChangeStep> steps;
  // How the member made it (a ChangeRoad code: "entry", "modify" …), for
  // the server's journal; it travels in a signed notice only and is no
  // part of what the change does.
  std::string road;

  static ListChange Add(std::string line);
  static ListChange Remove(std::string line);
  static ListChange DeleteMonth(int month);
  static ListChange KeepOnlyMonth(int month);
  static ListChange ReplaceAll(const LineList& lines);

  bool empty() const { return steps.empty(); }
  // Changes are equal when they do the same to the list.
  friend bool operator==(const ListChange& a, const ListChange& b) {
    return a.steps == b.steps;
  }
};

// The update notice on the server connection. A bare "a" (0x61) is the
// notice of a client that wrote its whole proposed list to "velta.tmp"; a
// notice that carries its change is "a:" LENGTH CR LF BODY, where LENGTH is
// the decimal byte count of BODY and BODY is the change, one step a line
// ended by CR LF:
//   "+" line      add the line
//   "-" line      remove the first line equal to it
//   "D" month     delete the month's lines (1 to 12)
//   "K" month     keep only the month's lines
//   "R"           empty the list (a whole-list replacement follows as "+")
// A server that knows no change (it reads "velta.tmp" on any bytes) still
// works, since the sender writes "velta.tmp" before the notice.
inline constexpr char kBareNotice = 'a';
inline constexpr std::size_t kMaxChangeBodyBytes = 8 * 1024 * 1024;

std::string EncodeChangeBody(const ListChange& change);
// Nothing when a line of `body` is no step (an unknown letter, a month out of
// range) or `body` does not end with CR LF.
std::optional<ListChange> DecodeChangeBody(std::string_view body);
// The whole notice: "a:" LENGTH CR LF BODY.
std::string EncodeChangeNotice(const ListChange& change);

// A notice that carries its change and proves that its sender holds the
// folder's key: "A:" LENGTH SP NUMBER SP MAC CR LF PAYLOAD, where PAYLOAD
// is LENGTH bytes: optional lines naming the member ("N" name) and the road
// the change took ("W" road), then the steps as in a change body, or
// instead of them a request for the history ("Q" count). NUMBER
// counts the notices of one connection from 1; MAC is the hexadecimal
// HMAC of the connection's nonce, NUMBER and PAYLOAD (trust/notice_mac.h).
// The hello "V1" CR LF asks the server for frames instead of list texts.
inline constexpr char kSignedNotice = 'A';
inline constexpr std::string_view kClientHello = "V1\r\n";

struct SignedNotice {
  std::uint64_t number = 0;
  std::string mac;
  std::string payload;
};

// The payload of a signed notice, decoded.
struct SignedChange {
  ListChange change;
  std::string member;  // CP932, as the client's settings name the member
  std::string road;    // ASCII: "entry", "modify", "month", "open" …
  // Not a change but a request for the newest `history` changes of the
  // journal (a "Q" count line, no steps): answered with the frame J.
  int history = 0;
};
inline constexpr int kMaxHistoryRequest = 1000;

std::string EncodeSignedPayload(const SignedChange& change);
// Nothing when the payload is malformed.
std::optional<SignedChange> DecodeSignedPayload(std::string_view payload);
// The whole notice around a payload and its MAC.
std::string EncodeSignedNotice(std::uint64_t number, std::string_view mac,
                               std::string_view payload);

// Puts the notices of one connection together from the pieces its receives
// return. Not thread-safe; one per connection.
class NoticeAssembler {
 public:
  enum class Result {
    kNeedMore,  // nothing complete yet
    kBare,      // one or more bare notices, taken together
    kChange,    // one change, given to the caller
    kGarbage,   // bytes that are no notice, dropped
    kTooLong,   // a notice over kMaxChangeBodyBytes; the connection is bad
    kSigned,    // a notice that proves its sender holds the folder's key,
                // given to the caller undecoded, to be verified first
    kHello,     // the client reads frames (see server_frames.h)
  };

  void Append(std::string_view bytes) { buffer_.append(bytes); }
  // Takes the next complete notice from the bytes appended so far; a
  // signed notice goes to `signed_notice`.
  Result Next(ListChange& change, SignedNotice* signed_notice = nullptr);
  // A lone "a" that could still be the start of a notice with a change;
  // the caller waits a moment for more bytes, then calls TakeLoneNotice.
  bool HoldsLoneNotice() const {
    return buffer_.size() == 1 && buffer_[0] == kBareNotice;
  }
  // Takes a lone "a" as a bare notice; false when more bytes came since.
  bool TakeLoneNotice();
  std::size_t Buffered() const { return buffer_.size(); }

 private:
  std::string buffer_;
};

// Applies `change` to `list` step by step. A removal whose line is no longer
// there is skipped (never turned into another line): returns the number of
// skipped steps. The month steps leave the list sorted as the list sort
// does; otherwise added lines are appended.
std::size_t ApplyListChange(const ListChange& change, LineList& list,
                            ListCollator& collator);

// What a change that only adds and removes lines does to a sorted list:
// which of its lines go, and where the added ones go in.
struct SortedEdit {
  std::vector<bool> removed;  // one per line of the sorted list
  // Position in the sorted list to go before, and the line as the sort
  // writes it; in the order of the result.
  std::vector<std::pair<std::size_t, std::string>> inserted;
  bool settled = true;      // a second sort leaves the result as it is
  std::size_t skipped = 0;  // ApplyListChange's count
};

// The edit that ApplyListChangeToSorted makes of `sorted` (a list a second
// sort leaves as it is), or nothing when the change has steps other than
// additions and removals.
std::optional<SortedEdit> PlanListChangeToSorted(const ListChange& change,
                                                 const LineList& sorted,
                                                 ListCollator& collator);
// The list after the edit, copying the kept lines, or moving them out of a
// list no one else needs.
LineList ApplySortedEdit(const LineList& sorted, const SortedEdit& edit);
LineList ApplySortedEdit(LineList&& sorted, const SortedEdit& edit);
// JoinLines of the list after the edit, made from `text`, the JoinLines of
// `sorted`, by copying the runs between the edits.
std::string JoinSortedEdit(const LineList& sorted, std::string_view text,
                           const SortedEdit& edit);

// SortListLines of what ApplyListChange makes of `sorted`, a list that a
// second sort leaves as it is (see SortSettles), without sorting it again
// when the change only adds and removes lines: the kept lines stay in their
// order and the added ones are merged in, so the cost grows with the list's
// length, not with a sort of it. `skipped`, when given, receives
// ApplyListChange's count; `settled`, when given, whether a second sort
// leaves the result as it is too.
LineList ApplyListChangeToSorted(const ListChange& change,
                                 const LineList& sorted, ListCollator& collator,
                                 std::size_t* skipped = nullptr,
                                 bool* settled = nullptr);

// Whether `list`, a list published after the change was sent, shows the
// change: every added line is there, a removed line is there fewer times
// than in `before` (the sender's list when it sent the change), no line of
// a deleted month is left, only lines of a kept month are left, and a
// replaced list holds exactly its new lines. Month and day are compared
// without leading zeros, since the server publishes them without.
bool ListShowsChange(const ListChange& change, const LineList& before,
                     const LineList& list);

}  // namespace velta

#endif  // VELTA_SCHEDULE_LIST_CHANGE_H_
