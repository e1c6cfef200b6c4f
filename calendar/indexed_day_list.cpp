#include "calendar/indexed_day_list.h"

#include <cstring>
#include <utility>

namespace velta {

IndexedDayList::IndexedDayList(const IndexedDayList& other)
    : base_(other.base_), lines_(other.lines_), index_(other.index_) {}

std::shared_ptr<IndexedDayList> IndexedDayList::FromText(
    std::string_view text) {
  auto list = std::make_shared<IndexedDayList>();
  LineList& lines = list->lines_;
  // One line per LF, plus CRs alone and a last line without an end: counted
  // up front, the vector grows once.
  size_t estimate = 1;
  for (const char* at = text.data(); at != text.data() + text.size();) {
    const void* found = std::memchr(at, '\n', text.data() + text.size() - at);
    if (found == nullptr) break;
    ++estimate;
    at = static_cast<const char*>(found) + 1;
  }
  lines.reserve(estimate);
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.emplace_back(text.substr(start, i - start));
    ++i;
    if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
    start = i;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  list->index_.Build(lines);
  return list;
}

std::shared_ptr<IndexedDayList> IndexedDayList::Extended(
    const std::shared_ptr<const IndexedDayList>& list, std::string line) {
  auto extended = std::make_shared<IndexedDayList>();
  if (list->base_) {
    // Stand on the same base; the few lines added since are copied.
    extended->base_ = list->base_;
    extended->lines_ = list->lines_;
    extended->index_ = list->index_;
  } else {
    extended->base_ = list;
  }
  extended->Append(std::move(line));
  return extended;
}

const LineList& IndexedDayList::lines() const {
  if (!base_) return lines_;
  if (!whole_) {
    auto whole = std::make_unique<LineList>();
    whole->reserve(size());
    const LineList& base = base_->lines();
    whole->insert(whole->end(), base.begin(), base.end());
    whole->insert(whole->end(), lines_.begin(), lines_.end());
    whole_ = std::move(whole);
  }
  return *whole_;
}

bool IndexedDayList::AnyMatch(int32_t year, uint8_t month, uint8_t day) const {
  return (base_ && base_->AnyMatch(year, month, day)) ||
         index_.AnyMatch(year, month, day);
}

void IndexedDayList::AppendTexts(int32_t year, uint8_t month, uint8_t day,
                                 std::vector<std::string_view>& texts) const {
  if (base_) base_->AppendTexts(year, month, day, texts);
  std::vector<uint32_t> matches;
  index_.Matches(year, month, day, matches);
  for (const uint32_t position : matches) {
    texts.push_back(
        std::string_view(lines_[position]).substr(index_.TextOffset(position)));
  }
}

std::vector<MalformedDayLine> IndexedDayList::Malformed() const {
  std::vector<MalformedDayLine> malformed;
  if (base_) malformed = base_->Malformed();
  const size_t offset = base_size();
  for (MalformedDayLine& line : index_.Malformed(lines_)) {
    line.line_number += offset;
    malformed.push_back(std::move(line));
  }
  return malformed;
}

void IndexedDayList::Append(std::string line) {
  if (whole_) whole_->push_back(line);
  lines_.push_back(std::move(line));
  index_.Append(lines_.back());
}

}  // namespace velta
