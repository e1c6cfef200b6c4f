/*
 * Holds a list of day lines with an index for date queries, in one of two forms: views into one
 * owned text buffer, or owned strings, which the first Append switches to. Extended makes a new
 * list that shares an immutable base list and keeps only the lines added since. Queries ask the
 * base first and then the own index, and own line numbers are shifted by the base's size. The
 * combined line list is built lazily in whole_, and Append keeps it current.
 */
#include "calendar/indexed_day_list.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velta {

// Copies the lines as strings rather than the text buffer, because the views point into the
// source's text. whole_ is not copied and is rebuilt on demand.
IndexedDayList::IndexedDayList(const IndexedDayList& other)
    : base_(other.base_), lines_(other.OwnLines()), index_(other.index_) {}

std::shared_ptr<IndexedDayList> IndexedDayList::FromText(std::string text) {
  auto list = std::make_shared<IndexedDayList>();
  list->from_text_ = true;
  list->text_ = std::move(text);
  // The views are taken after text_ has been moved into the list, so they point into the buffer
  // the list owns.
  const std::string_view all = list->text_;
  std::vector<std::string_view>& lines = list->text_lines_;
  // One line per LF and a last line without an end: counted up front (a
  // plain count, which the compiler vectorises), the vector does not grow
  // unless lines end in a CR alone.
  lines.reserve(static_cast<size_t>(std::count(all.begin(), all.end(), '\n')) +
                1);
  const char* const data = all.data();
  const size_t size = all.size();
  size_t start = 0;
  while (start < size) {
    const auto* lf =
        static_cast<const char*>(std::memchr(data + start, '\n', size - start));
    const size_t stop = lf != nullptr ? size_t(lf - data) : size;
    // A CR before the LF ends the line there (CR LF counts as one end).
    if (const auto* cr = static_cast<const char*>(
            std::memchr(data + start, '\r', stop - start))) {
      const size_t at = size_t(cr - data);
      lines.push_back(all.substr(start, at - start));
      start = at + 1;
      if (start < size && data[start] == '\n') ++start;
      continue;
    }
    lines.push_back(all.substr(start, stop - start));
    start = stop + 1;
  }
  list->index_.Build(lines);
  return list;
}

const std::string* IndexedDayList::SourceText() const {
  return from_text_ ? &text_ : nullptr;
}

const LineList& IndexedDayList::OwnLines() const {
  // Lines from text are copied into lines_ only once; after that the sizes match and the copy is
  // reused.
  if (from_text_ && lines_.size() != text_lines_.size()) {
    lines_.assign(text_lines_.begin(), text_lines_.end());
  }
  return lines_;
}

std::shared_ptr<IndexedDayList> IndexedDayList::Extended(
    const std::shared_ptr<const IndexedDayList>& list, std::string line) {
  auto extended = std::make_shared<IndexedDayList>();
  // Extending a list that already has a base shares that base, which keeps the chain at one level.
  if (list->base_) {
    // Stand on the same base; the few lines added since are copied.
    extended->base_ = list->base_;
    extended->lines_ = list->OwnLines();
    extended->index_ = list->index_;
  } else {
    extended->base_ = list;
  }
  extended->Append(std::move(line));
  return extended;
}

const LineList& IndexedDayList::lines() const {
  if (!base_) return OwnLines();
  if (!whole_) {
    auto whole = std::make_unique<LineList>();
    whole->reserve(size());
    const LineList& base = base_->lines();
    const LineList& own = OwnLines();
    whole->insert(whole->end(), base.begin(), base.end());
    whole->insert(whole->end(), own.begin(), own.end());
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
    texts.push_back(OwnLine(position).substr(index_.TextOffset(position)));
  }
}

std::vector<MalformedDayLine> IndexedDayList::Malformed() const {
  std::vector<MalformedDayLine> malformed;
  if (base_) malformed = base_->Malformed();
  const size_t offset = base_size();
  for (MalformedDayLine& line :
       from_text_ ? index_.Malformed(text_lines_) : index_.Malformed(lines_)) {
    // Own lines are numbered after the base's lines.
    line.line_number += offset;
    malformed.push_back(std::move(line));
  }
  return malformed;
}

void IndexedDayList::Append(std::string line) {
  if (from_text_) {
    // From now on the lines are strings; the text goes.
    OwnLines();
    from_text_ = false;
    text_lines_ = {};
    text_ = {};
  }
  // A whole_ that was already built gets the line too, so lines() stays current without a rebuild.
  if (whole_) whole_->push_back(line);
  lines_.push_back(std::move(line));
  index_.Append(lines_.back());
}

}  // namespace velta
