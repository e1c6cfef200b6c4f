#ifndef VELTA_SCHEDULE_LIST_SORT_H_
#define VELTA_SCHEDULE_LIST_SORT_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "schedule/file_system.h"
#include "schedule/line_list.h"
#include "schedule/list_collator.h"

namespace velta {

// The list maintenance routines. Each reads the list file once, computes all
// its passes in memory and replaces the file once, atomically; the result is
// byte for byte what running the passes one after another on the file gives.
// A failure throws FileError and leaves the file as it was.
//
// Positions below are 1-based byte positions of the CP932 line.

// Pads and sorts: a "0" goes in front of a line whose character 2 is ","
// (one-digit month); then a "0" goes between characters 3 and 4 of a line
// whose character 5 is "," (one-digit day); the lines end up in the order of
// ListCollator.
void PadDates(const std::filesystem::path& list_file,
              FileSystem& file_system = FileSystem::Default());

// Removes character 4 of a line when it is "0", then character 1 of a line
// when it is "0"; the order of the lines is kept.
void UnpadDates(const std::filesystem::path& list_file,
                FileSystem& file_system = FileSystem::Default());

// PadDates, then UnpadDates: the lines ordered by month, day and the rest of
// the line, with no leading zeros in month and day.
void SortListFile(const std::filesystem::path& list_file,
                  FileSystem& file_system = FileSystem::Default());
void SortListFile(const std::filesystem::path& list_file,
                  ListCollator& collator,
                  FileSystem& file_system = FileSystem::Default());

// SortListFile on the text of a list file: the sorted lines, each followed
// by CR LF.
std::string SortListText(std::string_view text, ListCollator& collator);

// PadDates, then only the lines whose first two characters differ from
// MonthKey(month) are kept (empty lines stay), then UnpadDates.
void DeleteMonth(const std::filesystem::path& list_file, int month,
                 FileSystem& file_system = FileSystem::Default());

// PadDates, then only the lines whose first two characters equal
// MonthKey(month) are kept (empty lines go), then UnpadDates.
void KeepOnlyMonth(const std::filesystem::path& list_file, int month,
                   FileSystem& file_system = FileSystem::Default());

// The rules of PadDates and UnpadDates on one line, without any sorting:
// PadDateLine("6,5,x") is "06,05,x" and UnpadDateLine("06,05,x") is "6,5,x".
std::string PadDateLine(std::string line);
std::string UnpadDateLine(std::string line);

// The same steps on lines in memory.
LineList PadDateLines(LineList lines, ListCollator& collator);
LineList UnpadDateLines(LineList lines);
LineList SortListLines(LineList lines, ListCollator& collator);
LineList DeleteMonthLines(LineList lines, int month, ListCollator& collator);
LineList KeepOnlyMonthLines(LineList lines, int month, ListCollator& collator);

// Whether a second sort leaves a line where the first one put it. A sort
// orders a line by its padded form and writes it unpadded; for a few
// malformed lines the written form pads to something else ("012,3,x" is
// written "12,3,x", a December date), so a second sort moves them.
bool SortSettles(std::string_view line);
// Whether every line of "lines" settles: a sort of them gives a list that a
// second sort leaves exactly as it is.
bool SortSettlesAll(const LineList& lines);

// SortListLines(sorted + added) for a list "sorted" that a second sort
// leaves as it is (a sort of lines that all settle): the added lines are
// sorted and merged in, so the cost grows with the added lines and the
// list's length, not with a sort of it.
LineList MergeIntoSorted(LineList sorted, const LineList& added,
                         ListCollator& collator);
// Where MergeIntoSorted puts the added lines: for each, in the merged order,
// the position in "sorted" it goes before and the line as the sort writes
// it. Lines left out of "sorted" do not move the positions of the others.
std::vector<std::pair<size_t, std::string>> MergePositions(
    const LineList& sorted, const LineList& added, ListCollator& collator);

// The month key of a month number: two digits for 0 to 9 ("01"), the
// decimal number otherwise ("10", "12").
std::string MonthKey(int month);

}  // namespace velta

#endif  // VELTA_SCHEDULE_LIST_SORT_H_
