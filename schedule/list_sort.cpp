/*
 * Reorders and rewrites the lines of a schedule list file: month and day get a leading zero added
 * or removed, lines are put in collator order, and single months are dropped or kept. The
 * in-memory LineList functions do the work, and the file routines load the lines once, run them,
 * and save the file once. PadDateLines and SortListLines take their order from ListOrder and write
 * each line through LineDate. The one-line helpers apply the fixed byte-position rules directly.
 * SortListText bypasses LineList and writes straight into one presized buffer.
 */
#include "schedule/list_sort.h"

#include <algorithm>
#include <cstring>

#include "schedule/atomic_file.h"
#include "schedule/list_order.h"

namespace velta {
namespace {

// One-digit month: "5,3,x" becomes "05,3,x".
void PadMonth(std::string& line) {
  if (line.size() >= 2 && line[1] == ',') line.insert(0, 1, '0');
}

// One-digit day after a two-digit month: "05,3,x" becomes "05,03,x".
void PadDay(std::string& line) {
  if (line.size() >= 5 && line[4] == ',') line.insert(3, 1, '0');
}

void UnpadDay(std::string& line) {
  if (line.size() >= 4 && line[3] == '0') line.erase(3, 1);
}

void UnpadMonth(std::string& line) {
  if (!line.empty() && line[0] == '0') line.erase(0, 1);
}

enum class MonthFilter { kDelete, kKeepOnly };

LineList FilterMonth(LineList lines, int month, MonthFilter filter,
                     ListCollator& collator) {
  lines = PadDateLines(std::move(lines), collator);
  const std::string key = MonthKey(month);
  const bool keep_match = filter == MonthFilter::kKeepOnly;
  // The filter keeps the sorted order, so the sort of the filtered list that
  // follows is already done.
  std::erase_if(lines, [&](const std::string& line) {
    // A line is erased when "its first two bytes equal the key" disagrees with keep_match. An
    // empty line never matches, so delete keeps it and keep-only drops it.
    return (line.compare(0, 2, key) == 0) != keep_match;
  });
  return UnpadDateLines(std::move(lines));
}

}  // namespace

std::string PadDateLine(std::string line) {
  PadMonth(line);
  // Month goes first: PadDay looks for the comma at index 4, which a one-digit month only reaches
  // after PadMonth. For example, "5,3,x" becomes "05,3,x", then "05,03,x".
  PadDay(line);
  return line;
}

std::string UnpadDateLine(std::string line) {
  // Day goes first, while the month still has two digits: "06,05,x" loses index 3 and becomes
  // "06,5,x", then "6,5,x". Unpadding the month first would move the day zero to index 2, where it
  // would stay ("6,05,x").
  UnpadDay(line);
  UnpadMonth(line);
  return line;
}

std::string MonthKey(int month) {
  std::string key = month >= 0 && month <= 9 ? "0" : "";
  key += std::to_string(month);
  return key;
}

LineList PadDateLines(LineList lines, ListCollator& collator) {
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  LineList padded;
  padded.reserve(lines.size());
  // ListOrder gives the line indices in sorted order. The views point into lines, which stays
  // alive for the whole loop.
  for (uint32_t i : ListOrder(views, collator)) {
    std::string line;
    LineDate::Of(views[i]).AppendPadded(views[i], line);
    padded.push_back(std::move(line));
  }
  return padded;
}

LineList UnpadDateLines(LineList lines) {
  for (std::string& line : lines) {
    UnpadDay(line);
    UnpadMonth(line);
  }
  return lines;
}

LineList SortListLines(LineList lines, ListCollator& collator) {
  const std::vector<std::string_view> views(lines.begin(), lines.end());
  LineList sorted;
  sorted.reserve(lines.size());
  for (uint32_t i : ListOrder(views, collator)) {
    std::string line;
    LineDate::Of(views[i]).AppendSorted(views[i], line);
    sorted.push_back(std::move(line));
  }
  return sorted;
}

LineList DeleteMonthLines(LineList lines, int month, ListCollator& collator) {
  return FilterMonth(std::move(lines), month, MonthFilter::kDelete, collator);
}

LineList KeepOnlyMonthLines(LineList lines, int month, ListCollator& collator) {
  return FilterMonth(std::move(lines), month, MonthFilter::kKeepOnly, collator);
}

void PadDates(const std::filesystem::path& list_file, FileSystem& file_system) {
  ListCollator collator;
  SaveLines(list_file,
            PadDateLines(LoadLines(list_file, file_system), collator),
            file_system);
}

void UnpadDates(const std::filesystem::path& list_file,
                FileSystem& file_system) {
  SaveLines(list_file, UnpadDateLines(LoadLines(list_file, file_system)),
            file_system);
}

std::string SortListText(std::string_view text, ListCollator& collator) {
  const std::vector<std::string_view> lines = SplitLineViews(text);
  std::vector<LineDate> dates;
  const std::vector<uint32_t> order = ListOrder(lines, collator, dates);
  // Sorting only drops bytes (stored zeros), turns a lone CR or LF into
  // CR LF and ends the last line, so the text plus one byte a line and two
  // for the last holds the result.
  std::string sorted(text.size() + lines.size() + 2, '\0');
  char* out = sorted.data();
  std::string irregular;
  for (uint32_t i : order) {
    const LineDate& date = dates[i];
    const std::string_view line = lines[i];
    if (date.dated) {
      const char* p = date.padded;
      // date.padded holds month and day as two digits each with a comma between them, so a leading
      // '0' is skipped: "05,03" is written "5,3," and "10,01" is written "10,1,".
      if (p[0] != '0') *out++ = p[0];
      *out++ = p[1];
      *out++ = ',';
      if (p[3] != '0') *out++ = p[3];
      *out++ = p[4];
      *out++ = ',';
      // The date is written from the padded form, so only the bytes after it are copied from the
      // line as stored.
      const std::string_view rest = line.substr(date.rest);
      std::memcpy(out, rest.data(), rest.size());
      out += rest.size();
    } else {
      // Lines without a date take LineDate's own sorted form, built in a string that is cleared
      // and reused for each such line.
      irregular.clear();
      date.AppendSorted(line, irregular);
      std::memcpy(out, irregular.data(), irregular.size());
      out += irregular.size();
    }
    *out++ = '\r';
    *out++ = '\n';
  }
  // Shrink the buffer to the bytes actually written, since it was sized for the worst case.
  sorted.resize(static_cast<size_t>(out - sorted.data()));
  return sorted;
}

void SortListFile(const std::filesystem::path& list_file,
                  FileSystem& file_system) {
  ListCollator collator;
  SortListFile(list_file, collator, file_system);
}

void SortListFile(const std::filesystem::path& list_file,
                  ListCollator& collator, FileSystem& file_system) {
  const std::string text = file_system.ReadFile(list_file);
  ReplaceFile(list_file, SortListText(text, collator), file_system);
}

void DeleteMonth(const std::filesystem::path& list_file, int month,
                 FileSystem& file_system) {
  ListCollator collator;
  SaveLines(
      list_file,
      DeleteMonthLines(LoadLines(list_file, file_system), month, collator),
      file_system);
}

void KeepOnlyMonth(const std::filesystem::path& list_file, int month,
                   FileSystem& file_system) {
  ListCollator collator;
  SaveLines(
      list_file,
      KeepOnlyMonthLines(LoadLines(list_file, file_system), month, collator),
      file_system);
}

}  // namespace velta
