#ifndef VELTA_SCHEDULE_TEST_SUPPORT_H_
#define VELTA_SCHEDULE_TEST_SUPPORT_H_

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "schedule/file_system.h"

namespace velta::testing {

// A fresh folder under the system's temporary folder, removed with its
// content on destruction.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const {
    return path_ / name;
  }
  // Names of the entries in the folder, sorted.
  std::vector<std::string> Entries() const;

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& path);

// The real file system, except that an operation fails with "error_number"
// when its predicate says so.
class FaultyFileSystem : public FileSystem {
 public:
  using Predicate = std::function<bool(const std::filesystem::path&)>;

  std::string ReadFile(const std::filesystem::path& path) override;
  std::filesystem::path WriteTemporary(const std::filesystem::path& target,
                                       std::string_view content) override;
  void Rename(const std::filesystem::path& from,
              const std::filesystem::path& to) override;
  void Remove(const std::filesystem::path& path) noexcept override;

  Predicate fail_read;    // given the file read
  Predicate fail_write;   // given the target of WriteTemporary
  Predicate fail_rename;  // given the target of Rename
  int error_number = 0;
  int writes = 0;  // WriteTemporary calls that succeeded
};

// A predicate that holds for files of this name.
FaultyFileSystem::Predicate Named(const std::string& name);

}  // namespace velta::testing

#endif  // VELTA_SCHEDULE_TEST_SUPPORT_H_
