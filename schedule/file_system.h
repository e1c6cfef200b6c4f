#ifndef VELTA_SCHEDULE_FILE_SYSTEM_H_
#define VELTA_SCHEDULE_FILE_SYSTEM_H_

#include <filesystem>
#include <string>
#include <string_view>

namespace velta {

// The narrow set of file operations that the schedule code uses. Every
// failure throws FileError naming the file the caller asked about. Tests
// derive from it to inject faults; programs use Default().
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Returns the whole content of "path" as bytes.
  virtual std::string ReadFile(const std::filesystem::path& path) = 0;

  // Creates a new file in the folder of "target" that holds "content",
  // flushed to stable storage and with the permissions "target" has (or
  // would get when created), and returns its path. "target" itself is not
  // touched. Failures name "target". The real file system holds an
  // exclusive flock(2) on the file until it is renamed or removed, so
  // RemoveLeftTemporaries can tell a write in progress from a leftover.
  virtual std::filesystem::path WriteTemporary(
      const std::filesystem::path& target, std::string_view content) = 0;

  // Renames "from" over "to" in one step: a reader sees the old "to" or the
  // new one, never a mixture. Failures name "to".
  virtual void Rename(const std::filesystem::path& from,
                      const std::filesystem::path& to) = 0;

  // Removes "path" if it exists; never fails.
  virtual void Remove(const std::filesystem::path& path) noexcept = 0;

  // The real POSIX file system. Lives as long as the program.
  static FileSystem& Default();
};

}  // namespace velta

#endif  // VELTA_SCHEDULE_FILE_SYSTEM_H_
