#include "schedule/list_sort.h"

#include <algorithm>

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
    return (line.compare(0, 2, key) == 0) != keep_match;
  });
  return UnpadDateLines(std::move(lines));
}

}  // namespace

std::string PadDateLine(std::string line) {
  PadMonth(line);
  PadDay(line);
  return line;
}

std::string UnpadDateLine(std::string line) {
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
  // The first pass's sort decides nothing: the second pass sorts the same
  // lines again in a total order, and only its order survives.
  for (std::string& line : lines) {
    PadMonth(line);
    PadDay(line);
  }
  collator.Sort(lines);
  return lines;
}

LineList UnpadDateLines(LineList lines) {
  for (std::string& line : lines) {
    UnpadDay(line);
    UnpadMonth(line);
  }
  return lines;
}

LineList SortListLines(LineList lines, ListCollator& collator) {
  return UnpadDateLines(PadDateLines(std::move(lines), collator));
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

void SortListFile(const std::filesystem::path& list_file,
                  FileSystem& file_system) {
  ListCollator collator;
  SaveLines(list_file,
            SortListLines(LoadLines(list_file, file_system), collator),
            file_system);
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
