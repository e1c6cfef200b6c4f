/*
 * Encodes, decodes and applies list changes. A ListChange is an ordered set of steps (add, remove,
 * delete a month, keep only a month, replace all) that travels as a body of tagged lines, each
 * ending in CR LF. The body is carried either in a bare length-prefixed notice or inside a signed
 * payload that adds member, road and history fields. NoticeAssembler::Next cuts one notice, a
 * client hello or a run of bare notice bytes from the front of its buffer per call.
 * ApplyListChange applies steps in order; the sorted variants plan adds and removes so that only
 * new lines are merged into an already sorted list, and otherwise apply the steps and sort again.
 * ListShowsChange judges whether a later list reflects a change.
 */
#include "schedule/list_change.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "schedule/list_sort.h"

namespace velta {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
// "a:" and at most this many digits before the CR LF.
constexpr std::size_t kMaxLengthDigits = 8;

// Only a whole run of decimal digits from 1 to 12 passes. "07" gives 7, while "13", "+3", "-3" and
// "3x" all fail.
std::optional<int> ParseMonth(std::string_view text) {
  int month = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), month);
  if (text.empty() || error != std::errc() ||
      end != text.data() + text.size() || month < 1 || month > 12) {
    return std::nullopt;
  }
  return month;
}

// The form the server publishes: month and day without leading zeros.
std::string Published(const std::string& line) {
  // Padding first and unpadding afterwards maps "06,05,x" and "6,5,x" to the same text, so the
  // comparisons below treat both stored forms as one line.
  return UnpadDateLine(PadDateLine(line));
}

bool OfMonth(const std::string& line, int month) {
  // Compares the first two bytes of the padded line with MonthKey(month), so a month that is
  // stored with or without its leading zero matches.
  return PadDateLine(line).compare(0, 2, MonthKey(month)) == 0;
}

std::ptrdiff_t CountPublished(const LineList& lines, const std::string& line) {
  const std::string wanted = Published(line);
  // Publishing changes only the month and the day: a line whose rest from
  // its second comma on differs cannot match, and is passed over without
  // being rewritten (a list holds many thousand lines).
  const std::size_t first = wanted.find(',');
  const std::size_t second =
      first == std::string::npos ? first : wanted.find(',', first + 1);
  const std::string_view tail = second == std::string::npos
                                    ? std::string_view()
                                    : std::string_view(wanted).substr(second);
  // An empty tail, from a line with fewer than two commas, turns the quick filter off, so every
  // line is then compared in published form.
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return (tail.empty() || std::string_view(l).ends_with(tail)) &&
           Published(l) == wanted;
  });
}

// Whether a step of `change` does `op` to `line`.
bool Mentions(const ListChange& change, ChangeStep::Op op,
              const std::string& line) {
  return std::any_of(
      change.steps.begin(), change.steps.end(), [&](const ChangeStep& s) {
        // Both sides are compared in published form, so a remove of "06,05,x" counts as mentioning
        // an add of "6,5,x".
        return s.op == op && Published(s.line) == Published(line);
      });
}

}  // namespace

ListChange ListChange::Add(std::string line) {
  // Each factory builds a change of one step and leaves the second member of ListChange empty.
  return {{{ChangeStep::Op::kAdd, std::move(line), 0}}, {}};
}

ListChange ListChange::Remove(std::string line) {
  return {{{ChangeStep::Op::kRemove, std::move(line), 0}}, {}};
}

ListChange ListChange::DeleteMonth(int month) {
  return {{{ChangeStep::Op::kDeleteMonth, {}, month}}, {}};
}

ListChange ListChange::KeepOnlyMonth(int month) {
  return {{{ChangeStep::Op::kKeepOnlyMonth, {}, month}}, {}};
}

// One kReplaceAll step is followed by one add per line, so the change carries the whole new list.
// ListShowsChange relies on these adds coming after the replace step.
ListChange ListChange::ReplaceAll(const LineList& lines) {
  ListChange change;
  change.steps.push_back({ChangeStep::Op::kReplaceAll, {}, 0});
  for (const std::string& line : lines) {
    change.steps.push_back({ChangeStep::Op::kAdd, line, 0});
  }
  return change;
}

// Writes one tagged line per step: '+' or '-' with the line, 'D' or 'K' with the month in decimal,
// and 'R' alone. A step line must hold no CR or LF, or DecodeChangeBody rejects the body. An empty
// change gives an empty body.
std::string EncodeChangeBody(const ListChange& change) {
  std::string body;
  for (const ChangeStep& step : change.steps) {
    switch (step.op) {
      case ChangeStep::Op::kAdd:
        body += '+';
        body += step.line;
        break;
      case ChangeStep::Op::kRemove:
        body += '-';
        body += step.line;
        break;
      case ChangeStep::Op::kDeleteMonth:
        body += 'D';
        body += std::to_string(step.month);
        break;
      case ChangeStep::Op::kKeepOnlyMonth:
        body += 'K';
        body += std::to_string(step.month);
        break;
      case ChangeStep::Op::kReplaceAll:
        body += 'R';
        break;
    }
    body += kLineEnd;
  }
  return body;
}

// Any malformed line rejects the whole body, so a change is never applied in part. An empty body
// gives a change with no steps.
std::optional<ListChange> DecodeChangeBody(std::string_view body) {
  ListChange change;
  while (!body.empty()) {
    const std::size_t end = body.find(kLineEnd);
    // Every line, the last one included, must end in CR LF; bytes after the last CR LF make the
    // body fail.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = body.substr(0, end);
    body.remove_prefix(end + kLineEnd.size());
    // An empty line has no tag.
    if (line.empty()) return std::nullopt;
    const std::string_view rest = line.substr(1);
    // A line of the list never holds a line end; one inside would cut it.
    if (rest.find_first_of("\r\n") != std::string_view::npos) {
      return std::nullopt;
    }
    switch (line[0]) {
      case '+':
        change.steps.push_back({ChangeStep::Op::kAdd, std::string(rest), 0});
        break;
      case '-':
        change.steps.push_back({ChangeStep::Op::kRemove, std::string(rest), 0});
        break;
      case 'D':
      case 'K': {
        const std::optional<int> month = ParseMonth(rest);
        if (!month) return std::nullopt;
        change.steps.push_back({line[0] == 'D' ? ChangeStep::Op::kDeleteMonth
                                               : ChangeStep::Op::kKeepOnlyMonth,
                                {},
                                *month});
        break;
      }
      case 'R':
        // 'R' takes nothing after it, so "R1" fails.
        if (!rest.empty()) return std::nullopt;
        change.steps.push_back({ChangeStep::Op::kReplaceAll, {}, 0});
        break;
      default:
        return std::nullopt;
    }
  }
  return change;
}

// The length counts body bytes only, in decimal. An empty change therefore gives the header, a
// length of zero and CR LF with no body.
std::string EncodeChangeNotice(const ListChange& change) {
  const std::string body = EncodeChangeBody(change);
  std::string notice(1, kBareNotice);
  notice += ':';
  notice += std::to_string(body.size());
  notice += kLineEnd;
  notice += body;
  return notice;
}

namespace {

// The longest header of a signed notice worth waiting for: "A:", eight
// digits, a number, a MAC and room for a MAC too long to be one.
constexpr std::size_t kMaxSignedHeader = 2 + kMaxLengthDigits + 1 + 20 + 1 + 128;
// Room for the member's name and the road beside the largest change.
constexpr std::size_t kMaxSignedPayload = kMaxChangeBodyBytes + 1024;

// Accepts only a non-empty run of decimal digits, at most max_digits long, that fills the whole
// view. from_chars refuses a sign for unsigned types, and a 20-digit value above the uint64
// maximum fails as out of range.
bool ParseCount(std::string_view digits, std::size_t max_digits,
                std::uint64_t& value) {
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return !digits.empty() && digits.size() <= max_digits &&
         error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

std::string EncodeSignedPayload(const SignedChange& change) {
  std::string payload;
  // An empty member or road is left out and decodes back as empty, so an empty value cannot be
  // told apart from a missing one.
  if (!change.member.empty()) {
    payload += 'N';
    payload += change.member;
    payload += kLineEnd;
  }
  if (!change.road.empty()) {
    payload += 'W';
    payload += change.road;
    payload += kLineEnd;
  }
  // A positive history makes the Q line end the payload, and the change is not written at all.
  if (change.history > 0) {
    payload += 'Q';
    payload += std::to_string(change.history);
    payload += kLineEnd;
    return payload;
  }
  payload += EncodeChangeBody(change.change);
  return payload;
}

std::optional<SignedChange> DecodeSignedPayload(std::string_view payload) {
  SignedChange decoded;
  // N is taken before W, each at most once and only in that order. If W comes first, the following
  // N line is left to DecodeChangeBody, which rejects it.
  for (char tag : {'N', 'W'}) {
    if (payload.empty() || payload[0] != tag) continue;
    const std::size_t end = payload.find(kLineEnd);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view value = payload.substr(1, end - 1);
    if (value.find_first_of("\r\n") != std::string_view::npos) {
      return std::nullopt;
    }
    (tag == 'N' ? decoded.member : decoded.road) = std::string(value);
    payload.remove_prefix(end + kLineEnd.size());
  }
  if (!payload.empty() && payload[0] == 'Q') {
    const std::size_t end = payload.find(kLineEnd);
    std::uint64_t count = 0;
    // The Q line must be the last bytes of the payload: "Q5\r\n" gives a history of 5. "Q0", more
    // than four digits, a count above kMaxHistoryRequest, or any byte after the line all fail.
    if (end == std::string_view::npos || end + kLineEnd.size() != payload.size() ||
        !ParseCount(payload.substr(1, end - 1), 4, count) || count == 0 ||
        count > kMaxHistoryRequest) {
      return std::nullopt;
    }
    decoded.history = static_cast<int>(count);
    return decoded;
  }
  std::optional<ListChange> change = DecodeChangeBody(payload);
  if (!change) return std::nullopt;
  decoded.change = std::move(*change);
  return decoded;
}

// The header is the payload length, the number and the MAC, separated by single spaces. The MAC
// must hold no space, CR or LF, because Next splits the header at the second space and rejects a
// third one.
std::string EncodeSignedNotice(std::uint64_t number, std::string_view mac,
                               std::string_view payload) {
  std::string notice(1, kSignedNotice);
  notice += ':';
  notice += std::to_string(payload.size());
  notice += ' ';
  notice += std::to_string(number);
  notice += ' ';
  notice += mac;
  notice += kLineEnd;
  notice += payload;
  return notice;
}

// Looks only at the front of buffer_ and returns one result per call, so a caller keeps calling
// until it gets kNeedMore. Every kGarbage or kTooLong result clears the whole buffer, which also
// drops any later notices that were already buffered.
NoticeAssembler::Result NoticeAssembler::Next(ListChange& change,
                                              SignedNotice* signed_notice) {
  if (buffer_.empty()) return Result::kNeedMore;
  // The hello is recognised by its first byte and compared as a prefix while it is incomplete. A
  // partial hello waits for more bytes, and a mismatch is garbage at once.
  if (buffer_[0] == kClientHello[0]) {
    const std::size_t have = std::min(buffer_.size(), kClientHello.size());
    if (buffer_.compare(0, have, kClientHello, 0, have) != 0) {
      buffer_.clear();
      return Result::kGarbage;
    }
    if (have < kClientHello.size()) return Result::kNeedMore;
    buffer_.erase(0, kClientHello.size());
    return Result::kHello;
  }
  if (buffer_[0] == kSignedNotice) {
    // The second byte must be ':' once it has arrived; a lone first byte waits.
    if (buffer_.size() >= 2 && buffer_[1] != ':') {
      buffer_.clear();
      return Result::kGarbage;
    }
    const std::size_t header_end = buffer_.find(kLineEnd);
    if (header_end == std::string::npos) {
      // While its CR LF is missing, the header may keep growing until it passes kMaxSignedHeader.
      if (buffer_.size() > kMaxSignedHeader) {
        buffer_.clear();
        return Result::kGarbage;
      }
      return Result::kNeedMore;
    }
    // LENGTH SP NUMBER SP MAC
    const std::string_view header(buffer_.data() + 2, header_end - 2);
    const std::size_t first = header.find(' ');
    const std::size_t second = first == std::string_view::npos
                                   ? first
                                   : header.find(' ', first + 1);
    std::uint64_t length = 0;
    std::uint64_t number = 0;
    // Rejects a header that is over the limit, has fewer than two spaces, has a bad length or
    // number, or has a space inside the MAC. An empty MAC passes this check.
    if (header_end > kMaxSignedHeader || second == std::string_view::npos ||
        !ParseCount(header.substr(0, first), kMaxLengthDigits, length) ||
        !ParseCount(header.substr(first + 1, second - first - 1), 20,
                    number) ||
        header.find(' ', second + 1) != std::string_view::npos) {
      buffer_.clear();
      return Result::kGarbage;
    }
    if (length > kMaxSignedPayload) {
      buffer_.clear();
      return Result::kTooLong;
    }
    const std::size_t body_start = header_end + kLineEnd.size();
    // Waits until all the payload bytes have arrived. This test comes before the null check, so
    // without a place for signed notices the whole notice is still awaited before kGarbage is
    // returned.
    if (buffer_.size() - body_start < length) return Result::kNeedMore;
    if (signed_notice == nullptr) {
      buffer_.clear();
      return Result::kGarbage;
    }
    signed_notice->number = number;
    signed_notice->mac = std::string(header.substr(second + 1));
    // The payload is copied out as it arrived; it is neither checked against the MAC nor decoded
    // here.
    signed_notice->payload = buffer_.substr(body_start, length);
    buffer_.erase(0, body_start + length);
    return Result::kSigned;
  }
  if (buffer_[0] != kBareNotice) {
    buffer_.clear();
    return Result::kGarbage;
  }
  // A lone bare-notice byte may be the start of a change header, so it waits. TakeLoneNotice lets
  // the caller treat it as a bare notice after all.
  if (buffer_.size() == 1) return Result::kNeedMore;  // HoldsLoneNotice
  if (buffer_[1] != ':') {
    // Bare notices: every "a" that is not the start of "a:". Several that
    // arrived together make one update.
    std::size_t taken = 0;
    // The run stops before the last byte and before any notice byte that begins a header. With
    // three bare bytes, for example, taken is 2, and the third byte waits as a lone notice on the
    // next call.
    while (taken + 1 < buffer_.size() && buffer_[taken] == kBareNotice &&
           buffer_[taken + 1] != ':') {
      ++taken;
    }
    buffer_.erase(0, taken);
    return Result::kBare;
  }
  const std::size_t header_end = buffer_.find(kLineEnd);
  if (header_end == std::string::npos) {
    // The tag, the colon, eight digits and a CR still waiting for its LF make 11 bytes. A twelfth
    // byte without CR LF is garbage.
    if (buffer_.size() > 2 + kMaxLengthDigits + 1) {
      buffer_.clear();
      return Result::kGarbage;
    }
    return Result::kNeedMore;
  }
  const std::string_view digits(buffer_.data() + 2, header_end - 2);
  std::size_t length = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), length);
  // The length is parsed as unsigned, so a sign fails. The eight-digit cap keeps the length below
  // 100,000,000 before it is compared with kMaxChangeBodyBytes.
  if (digits.empty() || digits.size() > kMaxLengthDigits ||
      error != std::errc() || end != digits.data() + digits.size()) {
    buffer_.clear();
    return Result::kGarbage;
  }
  if (length > kMaxChangeBodyBytes) {
    buffer_.clear();
    return Result::kTooLong;
  }
  const std::size_t body_start = header_end + kLineEnd.size();
  if (buffer_.size() - body_start < length) return Result::kNeedMore;
  std::optional<ListChange> decoded =
      DecodeChangeBody(std::string_view(buffer_).substr(body_start, length));
  // The notice is consumed before its body is checked, so an undecodable body is reported once and
  // any notices after it stay in the buffer.
  buffer_.erase(0, body_start + length);
  if (!decoded) return Result::kGarbage;
  change = std::move(*decoded);
  return Result::kChange;
}

bool NoticeAssembler::TakeLoneNotice() {
  // Drops the held byte only when HoldsLoneNotice is true, and reports whether it did.
  if (!HoldsLoneNotice()) return false;
  buffer_.clear();
  return true;
}

std::size_t ApplyListChange(const ListChange& change, LineList& list,
                            ListCollator& collator) {
  std::size_t skipped = 0;
  // Steps act in order on the same list. An add followed by a delete-month of that line's month
  // therefore removes the added line again. The function returns how many removes found no line.
  for (const ChangeStep& step : change.steps) {
    switch (step.op) {
      case ChangeStep::Op::kAdd:
        // Adds are appended unsorted at the end of the list.
        list.push_back(step.line);
        break;
      case ChangeStep::Op::kRemove: {
        // Only the first match goes, so one remove of a line that is present twice leaves one
        // copy.
        auto it = std::find(list.begin(), list.end(), step.line);
        if (it == list.end()) {
          // The same line as stored with leading zeros ("06,05,x").
          const std::string wanted = Published(step.line);
          it = std::find_if(
              list.begin(), list.end(),
              [&](const std::string& l) { return Published(l) == wanted; });
        }
        if (it == list.end()) {
          ++skipped;
        } else {
          list.erase(it);
        }
        break;
      }
      case ChangeStep::Op::kDeleteMonth:
        list = DeleteMonthLines(std::move(list), step.month, collator);
        break;
      case ChangeStep::Op::kKeepOnlyMonth:
        list = KeepOnlyMonthLines(std::move(list), step.month, collator);
        break;
      case ChangeStep::Op::kReplaceAll:
        // Only clears the list; the adds that ReplaceAll places after this step rebuild it.
        list.clear();
        break;
    }
  }
  return skipped;
}

std::optional<SortedEdit> PlanListChangeToSorted(const ListChange& change,
                                                 const LineList& sorted,
                                                 ListCollator& collator) {
  const bool adds_and_removes_only =
      std::all_of(change.steps.begin(), change.steps.end(), [](const auto& s) {
        return s.op == ChangeStep::Op::kAdd || s.op == ChangeStep::Op::kRemove;
      });
  // Any month or replace step sends ApplyListChangeToSorted to its full apply-and-sort path.
  if (!adds_and_removes_only) return std::nullopt;
  // The list ApplyListChange works on is `sorted` (less its removed lines)
  // followed by `added` (less its removed lines); a removal takes the first
  // match in that order, exact before published form, as it does there.
  SortedEdit edit;
  std::vector<bool>& gone = edit.removed;
  gone.assign(sorted.size(), false);
  LineList added;
  std::vector<bool> added_gone;
  // Searches the sorted lines first and then the added lines in the order they were added,
  // skipping lines already taken. A line that is added and then removed within the same change is
  // marked gone and never reaches the merge.
  const auto remove_first = [&](const auto& matches) {
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      if (!gone[i] && matches(sorted[i])) {
        gone[i] = true;
        return true;
      }
    }
    for (std::size_t i = 0; i < added.size(); ++i) {
      if (!added_gone[i] && matches(added[i])) {
        added_gone[i] = true;
        return true;
      }
    }
    return false;
  };
  for (const ChangeStep& step : change.steps) {
    if (step.op == ChangeStep::Op::kAdd) {
      added.push_back(step.line);
      added_gone.push_back(false);
      continue;
    }
    // The exact pass runs over both lists before the published-form pass. Removing "6,5,x"
    // therefore takes an exact "6,5,x" among the added lines over an earlier "06,05,x" in sorted,
    // just as ApplyListChange does.
    if (remove_first([&](const std::string& l) { return l == step.line; })) {
      continue;
    }
    const std::string wanted = Published(step.line);
    if (!remove_first(
            [&](const std::string& l) { return Published(l) == wanted; })) {
      ++edit.skipped;
    }
  }
  LineList new_lines;
  for (std::size_t i = 0; i < added.size(); ++i) {
    if (!added_gone[i]) new_lines.push_back(std::move(added[i]));
  }
  // The kept lines settled already; the result does when the new ones do.
  edit.settled = SortSettlesAll(new_lines);
  // Positions in the whole sorted list: the removed lines are in its order
  // too, so leaving them out moves no boundary.
  edit.inserted = MergePositions(sorted, new_lines, collator);
  return edit;
}

namespace {

// Lines inserted at position i go before sorted[i]. Position sorted.size() appends at the end,
// which is why the loop runs one past the last line. With sorted {A, C} and inserted {(1, B)}, the
// result is A, B, C. edit.removed must hold one flag per sorted line.
template <typename List, typename Take>
LineList Edited(List& sorted, const SortedEdit& edit, Take take) {
  LineList out;
  out.reserve(sorted.size() + edit.inserted.size());
  auto next = edit.inserted.begin();
  for (std::size_t i = 0; i <= sorted.size(); ++i) {
    for (; next != edit.inserted.end() && next->first == i; ++next) {
      out.push_back(next->second);
    }
    if (i < sorted.size() && !edit.removed[i]) out.push_back(take(sorted[i]));
  }
  return out;
}

}  // namespace

LineList ApplySortedEdit(const LineList& sorted, const SortedEdit& edit) {
  // Copies each kept line and leaves sorted untouched.
  return Edited(sorted, edit, [](const std::string& l) { return l; });
}

LineList ApplySortedEdit(LineList&& sorted, const SortedEdit& edit) {
  // Moves the kept lines out of sorted, which is then left holding moved-from strings.
  return Edited(sorted, edit, [](std::string& l) { return std::move(l); });
}

// Copies each unchanged run of text with a single append and writes only the inserted lines. The
// text is recognised as JoinLines(sorted) by its total length alone: for sorted {"ab", "c"}, start
// becomes {0, 4, 7}, and the text must be 7 bytes long.
std::string JoinSortedEdit(const LineList& sorted, std::string_view text,
                           const SortedEdit& edit) {
  // Where each line starts in `text`; a text that is not the list's own
  // (it should always be) is joined afresh.
  std::vector<std::size_t> start(sorted.size() + 1, 0);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    start[i + 1] = start[i] + sorted[i].size() + 2;
  }
  if (start.back() != text.size()) {
    return JoinLines(ApplySortedEdit(sorted, edit));
  }
  std::string out;
  out.reserve(text.size() + edit.inserted.size() * 64);
  std::size_t from = 0;  // the first line of the run not yet copied
  auto next = edit.inserted.begin();
  for (std::size_t i = 0; i <= sorted.size(); ++i) {
    const bool inserts = next != edit.inserted.end() && next->first == i;
    const bool removes = i < sorted.size() && edit.removed[i];
    // A line that is not removed and has no insert before it only extends the current run.
    if (!inserts && !removes && i < sorted.size()) continue;
    out.append(text.substr(start[from], start[i] - start[from]));
    for (; next != edit.inserted.end() && next->first == i; ++next) {
      out += next->second;
      out += "\r\n";
    }
    // A removed line is skipped by starting the next run after it. At i == sorted.size(), the last
    // run is flushed.
    from = removes ? i + 1 : i;
  }
  return out;
}

// skipped and settled may be null when they are not wanted. The fallback copies sorted, applies
// the steps to the copy and sorts the whole list again.
LineList ApplyListChangeToSorted(const ListChange& change,
                                 const LineList& sorted, ListCollator& collator,
                                 std::size_t* skipped, bool* settled) {
  if (std::optional<SortedEdit> edit =
          PlanListChangeToSorted(change, sorted, collator)) {
    if (skipped != nullptr) *skipped = edit->skipped;
    if (settled != nullptr) *settled = edit->settled;
    return ApplySortedEdit(sorted, *edit);
  }
  LineList list = sorted;
  const std::size_t count = ApplyListChange(change, list, collator);
  if (skipped != nullptr) *skipped = count;
  if (settled != nullptr) *settled = SortSettlesAll(list);
  return SortListLines(std::move(list), collator);
}

// Compares list with before, both in published form, and is true only when every step of the
// change is visible in list.
bool ListShowsChange(const ListChange& change, const LineList& before,
                     const LineList& list) {
  const auto replace = std::find_if(
      change.steps.begin(), change.steps.end(),
      [](const ChangeStep& s) { return s.op == ChangeStep::Op::kReplaceAll; });
  // With a replace step, only the adds after the first replace step count, and list must hold
  // exactly those lines with the same number of copies. Steps before the replace step are ignored.
  if (replace != change.steps.end()) {
    LineList wanted;
    for (auto it = replace + 1; it != change.steps.end(); ++it) {
      if (it->op == ChangeStep::Op::kAdd) wanted.push_back(Published(it->line));
    }
    LineList got;
    for (const std::string& line : list) got.push_back(Published(line));
    std::sort(wanted.begin(), wanted.end());
    std::sort(got.begin(), got.end());
    return wanted == got;
  }
  for (const ChangeStep& step : change.steps) {
    switch (step.op) {
      case ChangeStep::Op::kAdd: {
        // A second copy of a line that was there already shows as one more.
        const std::ptrdiff_t count = CountPublished(list, step.line);
        // An add with no matching remove in the change needs more copies than before: one copy
        // before and one after fails. When the change also removes that line, any copy is enough.
        if (count == 0 ||
            (!Mentions(change, ChangeStep::Op::kRemove, step.line) &&
             count <= CountPublished(before, step.line))) {
          return false;
        }
        break;
      }
      case ChangeStep::Op::kRemove: {
        const bool added_back =
            Mentions(change, ChangeStep::Op::kAdd, step.line);
        const std::ptrdiff_t had = CountPublished(before, step.line);
        // A remove shows when the count fell, so two copies before and one after passes. A line
        // absent before, or added back by the same change, is not checked.
        if (!added_back && had > 0 && CountPublished(list, step.line) >= had) {
          return false;
        }
        break;
      }
      case ChangeStep::Op::kDeleteMonth:
        // Month steps are checked against the final list. A later add of a line in a deleted month
        // therefore makes this return false.
        for (const std::string& line : list) {
          if (OfMonth(line, step.month)) return false;
        }
        break;
      case ChangeStep::Op::kKeepOnlyMonth:
        for (const std::string& line : list) {
          if (!OfMonth(line, step.month)) return false;
        }
        break;
      case ChangeStep::Op::kReplaceAll:
        break;
    }
  }
  return true;
}

}  // namespace velta
