/*
 * Replaces files by writing new content to a temporary through the given FileSystem and renaming
 * it over the target. A symbolic link is resolved first, so the file it names is replaced and the
 * link stays. ReplaceFiles writes every temporary before its first rename; on any exception it
 * removes the temporaries not yet renamed and rethrows.
 */
#include "schedule/atomic_file.h"

#include <system_error>

namespace velta {
namespace {

// The file that a write to "path" should replace: the target of a symbolic
// link rather than the link itself.
std::filesystem::path WriteTarget(const std::filesystem::path& path) {
  std::error_code error;
  // With an error code passed, a path that cannot be inspected counts as no link and is written as
  // given.
  if (!std::filesystem::is_symlink(path, error)) return path;
  std::filesystem::path resolved =
      std::filesystem::weakly_canonical(path, error);
  return error ? path : resolved;
}

}  // namespace

void ReplaceFile(const std::filesystem::path& path, std::string_view content,
                 FileSystem& file_system) {
  const std::filesystem::path target = WriteTarget(path);
  const std::filesystem::path temporary =
      file_system.WriteTemporary(target, content);
  try {
    file_system.Rename(temporary, target);
  } catch (...) {
    file_system.Remove(temporary);
    throw;
  }
}

void ReplaceFiles(const std::vector<FileContent>& files,
                  FileSystem& file_system) {
  std::vector<std::filesystem::path> temporaries;
  try {
    for (const FileContent& file : files) {
      temporaries.push_back(
          file_system.WriteTemporary(WriteTarget(file.path), file.content));
    }
    for (size_t i = 0; i < files.size(); ++i) {
      file_system.Rename(temporaries[i], WriteTarget(files[i].path));
      // An emptied path marks a temporary that was already renamed, so the cleanup below skips it.
      temporaries[i].clear();
    }
  } catch (...) {
    for (const auto& temporary : temporaries) {
      if (!temporary.empty()) file_system.Remove(temporary);
    }
    throw;
  }
}

}  // namespace velta
