/*
 * Test helpers: a temporary folder that removes itself, raw byte reads and writes of files, and a
 * FileSystem that delegates to FileSystem::Default(). It throws FileError for paths its predicates
 * pick, so tests can fail reads, temporary writes or renames of chosen files.
 */
#include "schedule/test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "schedule/file_error.h"

namespace velta::testing {

TempFolder::TempFolder() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "velta-test-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in place, so pattern must be a mutable string, and
  // afterwards it holds the created folder's path.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code error;
  // Owner permissions are restored first so a folder a test made unreadable can still be removed.
  // The error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  std::filesystem::remove_all(path_, error);
}

std::vector<std::string> TempFolder::Entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checking the stream after the write catches both a failed open and a failed write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string FaultyFileSystem::ReadFile(const std::filesystem::path& path) {
  if (fail_read && fail_read(path)) {
    // A chosen read fails before the disk is touched, with the path and error_number given to the
    // FileError.
    throw FileError(path, FileOperation::kRead, error_number);
  }
  return FileSystem::Default().ReadFile(path);
}

std::filesystem::path FaultyFileSystem::WriteTemporary(
    const std::filesystem::path& target, std::string_view content) {
  if (fail_write && fail_write(target)) {
    throw FileError(target, FileOperation::kWrite, error_number);
  }
  auto temporary = FileSystem::Default().WriteTemporary(target, content);
  // Only calls whose real write returned are counted.
  ++writes;
  return temporary;
}

void FaultyFileSystem::Rename(const std::filesystem::path& from,
                              const std::filesystem::path& to) {
  if (fail_rename && fail_rename(to)) {
    // A chosen rename fails as a write error against the target path, the same path the predicate
    // is given.
    throw FileError(to, FileOperation::kWrite, error_number);
  }
  FileSystem::Default().Rename(from, to);
}

void FaultyFileSystem::Remove(const std::filesystem::path& path) noexcept {
  FileSystem::Default().Remove(path);
}

FaultyFileSystem::Predicate Named(const std::string& name) {
  return [name](const std::filesystem::path& path) {
    // Only the file name is compared, so the predicate matches that name in any folder.
    return path.filename() == name;
  };
}

}  // namespace velta::testing
