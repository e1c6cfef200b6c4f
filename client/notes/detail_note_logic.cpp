/*
 * Stores one day's note. Open remembers the day and returns the loaded note as display text. Close
 * converts the text to file form, makes sure the note folder exists and saves the note under the
 * path built from the remembered day.
 */
#include "client/notes/detail_note_logic.h"

#include <system_error>
#include <utility>

#include "client/common/field_text.h"
#include "schedule/file_error.h"
#include "schedule/file_names.h"
#include "schedule/note_file.h"

namespace velta {

DetailNoteLogic::DetailNoteLogic(std::filesystem::path program_folder,
                                 FileSystem& file_system)
    : program_folder_(std::move(program_folder)), file_system_(file_system) {}

std::string DetailNoteLogic::Open(int year, int month, int day) {
  year_ = year;
  month_ = month;
  day_ = day;
  return ToDisplayText(LoadNote(NotePath(), file_system_));
}

bool DetailNoteLogic::Close(std::string_view text) {
  // Returns before any folder or file work, so an existing note of the day stays as it was.
  if (text.empty()) return false;
  // The text is converted before the folder is created, so an encoding error leaves no new folder
  // behind.
  const std::string bytes = ToFileText(text);
  const std::filesystem::path folder = program_folder_ / kNoteFolderName;
  std::error_code error;
  // create_directory returns false with no error when the folder already exists; only a set error
  // code throws, for example when a plain file holds the name.
  if (!std::filesystem::create_directory(folder, error) && error) {
    throw FileError(folder, FileOperation::kWrite, error.value());
  }
  return SaveNote(NotePath(), bytes, file_system_);
}

std::filesystem::path DetailNoteLogic::NotePath() const {
  return velta::NotePath(program_folder_, year_, month_, day_);
}

}  // namespace velta
