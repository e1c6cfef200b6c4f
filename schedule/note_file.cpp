/*
 * Maps a calendar day to its note file under the program folder and reads or writes that note
 * through a FileSystem, splitting and joining lines with the LineList helpers. Reads turn any
 * FileError into an empty note, while writes let it propagate to the caller.
 */
#include "schedule/note_file.h"

#include "schedule/file_error.h"
#include "schedule/file_names.h"
#include "schedule/line_list.h"

namespace velta {

std::string NoteFileName(int year, int month, int day) {
  return std::to_string(year) + "_" + std::to_string(month) + "_" +
         std::to_string(day) + ".dat";
}

std::filesystem::path NotePath(const std::filesystem::path& program_folder,
                               int year, int month, int day) {
  return program_folder / kNoteFolderName / NoteFileName(year, month, day);
}

std::string LoadNote(const std::filesystem::path& path,
                     FileSystem& file_system) {
  LineList lines;
  try {
    lines = LoadLines(path, file_system);
  } catch (const FileError&) {
    return std::string();
  }
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The separator goes before every line but the first, so lines {"a", ""} give "a\n" and no
    // line end follows the last line.
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

bool SaveNote(const std::filesystem::path& path, std::string_view text,
              FileSystem& file_system) {
  if (text.empty()) return false;
  SaveLines(path, SplitLines(text), file_system);
  return true;
}

}  // namespace velta
