#ifndef VELTA_SCHEDULE_ATOMIC_FILE_H_
#define VELTA_SCHEDULE_ATOMIC_FILE_H_

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/file_system.h"

namespace velta {

// Replaces "path" with "content" atomically: the bytes go to a temporary
// file in the same folder, are flushed, and the temporary is renamed over
// "path". Another process sees the old file or the new one, never a part;
// when anything fails the old file is left as it was and FileError is
// thrown. A symbolic link is followed, so the file it names is replaced.
void ReplaceFile(const std::filesystem::path& path, std::string_view content,
                 FileSystem& file_system = FileSystem::Default());

struct FileContent {
  std::filesystem::path path;
  std::string content;
};

// Replaces several files that belong together. Every temporary is written
// before the first rename, so a failed write (a full disk, a read-only
// folder) replaces none of them.
void ReplaceFiles(const std::vector<FileContent>& files,
                  FileSystem& file_system = FileSystem::Default());

}  // namespace velta

#endif  // VELTA_SCHEDULE_ATOMIC_FILE_H_
