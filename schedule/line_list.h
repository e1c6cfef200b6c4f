#ifndef VELTA_SCHEDULE_LINE_LIST_H_
#define VELTA_SCHEDULE_LINE_LIST_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/file_system.h"

namespace velta {

// An ordered list of lines, each the CP932 bytes of one line without its
// line end. The calendars' lists, the dialogs' list boxes and the server's
// list buffer all hold this type.
using LineList = std::vector<std::string>;

// Cuts text into lines. CR LF, a lone LF and a lone CR each end a line; text
// after the last line end forms one more line; an empty text has no lines.
// All other bytes, NUL included, are kept as they are.
LineList SplitLines(std::string_view text);

// The text of a list as it is written to a file: every line followed by
// CR LF, the last one too.
std::string JoinLines(const LineList& lines);

// Reads a whole file as lines. Throws FileError when the file cannot be
// opened or read.
LineList LoadLines(const std::filesystem::path& path,
                   FileSystem& file_system = FileSystem::Default());

// Writes "lines" to "path", replacing the file atomically (ReplaceFile).
// Throws FileError; the old file then stays as it was.
void SaveLines(const std::filesystem::path& path, const LineList& lines,
               FileSystem& file_system = FileSystem::Default());

}  // namespace velta

#endif  // VELTA_SCHEDULE_LINE_LIST_H_
