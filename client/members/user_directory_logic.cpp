#include "client/members/user_directory_logic.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "client/common/field_text.h"
#include "schedule/file_error.h"
#include "schedule/file_names.h"

namespace velta {

UserDirectoryLogic::UserDirectoryLogic(std::filesystem::path folder,
                                       FileSystem& file_system)
    : folder_(std::move(folder)), file_system_(file_system) {}

namespace {

// Holds an advisory lock on the shared folder while this user's edits go
// into the member files, so two members saving at the same moment take
// turns instead of one writing over the other's fresh read. Where the
// folder cannot be locked (a file system without locks) the save goes on
// unlocked.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

// The first position holding the pair, if any.
std::optional<size_t> Find(const MemberDirectory& directory,
                           const std::string& name,
                           const std::string& address) {
  for (size_t i = 0; i < directory.size(); ++i) {
    if (directory.names()[i] == name && directory.addresses()[i] == address) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace

void UserDirectoryLogic::Load() {
  edits_.clear();
  directory_ = MemberDirectory();
  directory_.Load(folder_, file_system_);
}

std::optional<std::pair<std::string, std::string>> UserDirectoryLogic::PairAt(
    std::optional<size_t> position) const {
  if (!position || *position >= directory_.size()) return std::nullopt;
  return std::make_pair(directory_.names()[*position],
                        directory_.addresses()[*position]);
}

UserDirectoryLogic::Outcome UserDirectoryLogic::Add(std::string_view name,
                                                    std::string_view address) {
  if (name.empty() || address.empty()) return Outcome::kIgnored;
  if (HoldsComma(name)) return Outcome::kCommaRefused;
  const std::string name_bytes = ToFileText(name);
  const std::string address_bytes = ToFileText(address);
  directory_.Add(name_bytes, address_bytes);
  edits_.push_back({Edit::Kind::kAdd, name_bytes, address_bytes, {}});
  return Outcome::kDone;
}

UserDirectoryLogic::Outcome UserDirectoryLogic::Insert(
    std::optional<size_t> selected, std::string_view name,
    std::string_view address) {
  if (name.empty()) return Outcome::kIgnored;
  if (HoldsComma(name)) return Outcome::kCommaRefused;
  const std::string name_bytes = ToFileText(name);
  const std::string address_bytes = ToFileText(address);
  edits_.push_back(
      {Edit::Kind::kInsert, name_bytes, address_bytes, PairAt(selected)});
  directory_.Insert(selected, name_bytes, address_bytes);
  return Outcome::kDone;
}

bool UserDirectoryLogic::Delete(std::optional<size_t> selected) {
  const auto pair = PairAt(selected);
  if (!pair || !directory_.Delete(selected)) return false;
  edits_.push_back({Edit::Kind::kDelete, pair->first, pair->second, {}});
  return true;
}

void UserDirectoryLogic::Save() {
  if (edits_.empty()) return;
  const FolderLock lock(folder_);
  MemberDirectory fresh;
  try {
    fresh.Load(folder_, file_system_);
  } catch (const FileError& e) {
    // A file not there yet is created; one that exists but cannot be read
    // is never replaced by what little this user knows.
    if (e.error_number() != ENOENT) throw;
    for (const char* name : {kUserFileName, kAddressFileName}) {
      try {
        file_system_.ReadFile(folder_ / name);
      } catch (const FileError& other) {
        if (other.error_number() != ENOENT) throw;
      }
    }
  }
  for (const Edit& edit : edits_) {
    switch (edit.kind) {
      case Edit::Kind::kAdd:
        fresh.Add(edit.name, edit.address);
        break;
      case Edit::Kind::kInsert: {
        std::optional<size_t> at;
        if (edit.before)
          at = Find(fresh, edit.before->first, edit.before->second);
        fresh.Insert(at, edit.name, edit.address);
        break;
      }
      case Edit::Kind::kDelete:
        fresh.Delete(Find(fresh, edit.name, edit.address));
        break;
    }
  }
  fresh.Save(folder_, file_system_);
  directory_ = std::move(fresh);
  edits_.clear();
}

std::vector<std::string> UserDirectoryLogic::Names() const {
  return ToDisplayLines(directory_.names());
}

std::vector<std::string> UserDirectoryLogic::Addresses() const {
  return ToDisplayLines(directory_.addresses());
}

}  // namespace velta
