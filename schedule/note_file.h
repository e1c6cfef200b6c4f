#ifndef VELTA_SCHEDULE_NOTE_FILE_H_
#define VELTA_SCHEDULE_NOTE_FILE_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "schedule/file_system.h"

namespace velta {

// The name of a day's note file: year "_" month "_" day ".dat" in decimal
// without leading zeros (5 June 2001 gives "2001_6_5.dat").
std::string NoteFileName(int year, int month, int day);

// "program_folder"/dat/NoteFileName(...).
std::filesystem::path NotePath(const std::filesystem::path& program_folder,
                               int year, int month, int day);

// The note's text, CP932, its lines joined by "\n" with no line end after
// the last. A note file that is missing or cannot be read gives an empty
// note.
std::string LoadNote(const std::filesystem::path& path,
                     FileSystem& file_system = FileSystem::Default());

// The write on closing the note window. An empty text writes nothing (an
// existing note stays as it was) and returns false. Otherwise the lines of
// "text" (ended by CR LF, LF or CR) are written with CR LF after each,
// replacing the file atomically, and true is returned. The "dat" folder is
// not created: a missing folder raises FileError.
bool SaveNote(const std::filesystem::path& path, std::string_view text,
              FileSystem& file_system = FileSystem::Default());

}  // namespace velta

#endif  // VELTA_SCHEDULE_NOTE_FILE_H_
