#ifndef VELTA_CLIENT_NOTES_DETAIL_NOTE_LOGIC_H_
#define VELTA_CLIENT_NOTES_DETAIL_NOTE_LOGIC_H_

#include <filesystem>
#include <string>
#include <string_view>

#include "schedule/file_system.h"

namespace velta {

// What the note window ("詳細予定入力") does, without its widgets: one day's
// free-text note in "dat" of the program folder, shown and typed as UTF-8
// with "\n" between lines, stored as CP932 with CR LF.
class DetailNoteLogic {
 public:
  // "file_system" must outlive this object.
  explicit DetailNoteLogic(std::filesystem::path program_folder,
                           FileSystem& file_system = FileSystem::Default());

  // Opening for a day: remembers the day and returns its note; a note that
  // is missing or cannot be read is empty.
  std::string Open(int year, int month, int day);

  // The texts of the three date fields, decimal without leading zeros.
  std::string YearText() const { return std::to_string(year_); }
  std::string MonthText() const { return std::to_string(month_); }
  std::string DayText() const { return std::to_string(day_); }

  // Closing: an empty text writes nothing (an earlier note of the day stays)
  // and returns false. Otherwise the note file of the opened day is
  // replaced and true is returned; a missing "dat" folder is created first.
  // Throws EncodingError for a character CP932 cannot hold and FileError
  // when the folder or the file cannot be written; the file is then as it
  // was.
  bool Close(std::string_view text);

  std::filesystem::path NotePath() const;

 private:
  std::filesystem::path program_folder_;
  FileSystem& file_system_;
  int year_ = 0;
  int month_ = 0;
  int day_ = 0;
};

}  // namespace velta

#endif  // VELTA_CLIENT_NOTES_DETAIL_NOTE_LOGIC_H_
