/*
 * Keeps the member directory of one folder and guards its files. Load reads them and remembers
 * whether a file exists that could not be read. The edit commands convert texts to file bytes and
 * mark the directory edited. Save skips writing while such an unread file exists and nothing was
 * edited.
 */
#include "client/user_directory_logic.h"

#include <cerrno>
#include <utility>

#include "client/field_text.h"
#include "schedule/file_error.h"
#include "schedule/file_names.h"

namespace velta {

UserDirectoryLogic::UserDirectoryLogic(std::filesystem::path folder,
                                       FileSystem& file_system)
    : folder_(std::move(folder)), file_system_(file_system) {}

void UserDirectoryLogic::Load() {
  // Both flags restart with each load; a load that succeeds leaves unread_file_exists_ false, so
  // the next Save writes.
  unread_file_exists_ = false;
  edited_ = false;
  try {
    directory_.Load(folder_, file_system_);
  } catch (const FileError&) {
    // Tell a missing file (created at the next save, as intended) from one
    // that exists but could not be read (kept until the user edits).
    for (const char* name : {kUserFileName, kAddressFileName}) {
      try {
        // Each file is read again on its own only to learn its error number; the contents are
        // thrown away.
        file_system_.ReadFile(folder_ / name);
      } catch (const FileError& e) {
        if (e.error_number() != ENOENT) unread_file_exists_ = true;
      }
    }
    // Rethrows the first FileError after both probes, so the caller still sees why the load
    // failed.
    throw;
  }
}

UserDirectoryLogic::Outcome UserDirectoryLogic::Add(std::string_view name,
                                                    std::string_view address) {
  if (name.empty() || address.empty()) return Outcome::kIgnored;
  if (HoldsComma(name)) return Outcome::kCommaRefused;
  // Both texts are converted before the directory is touched, so an EncodingError from either
  // leaves the lists unchanged.
  const std::string name_bytes = ToFileText(name);
  const std::string address_bytes = ToFileText(address);
  directory_.Add(name_bytes, address_bytes);
  edited_ = true;
  return Outcome::kDone;
}

UserDirectoryLogic::Outcome UserDirectoryLogic::Insert(
    std::optional<size_t> selected, std::string_view name,
    std::string_view address) {
  if (name.empty()) return Outcome::kIgnored;
  if (HoldsComma(name)) return Outcome::kCommaRefused;
  const std::string name_bytes = ToFileText(name);
  const std::string address_bytes = ToFileText(address);
  directory_.Insert(selected, name_bytes, address_bytes);
  edited_ = true;
  return Outcome::kDone;
}

bool UserDirectoryLogic::Delete(std::optional<size_t> selected) {
  if (!directory_.Delete(selected)) return false;
  edited_ = true;
  return true;
}

void UserDirectoryLogic::Save() {
  // Example: reading user.dat failed with an error other than ENOENT and the user only looked, so
  // nothing is written. After one Add, edited_ is true and both files are written.
  if (unread_file_exists_ && !edited_) return;
  directory_.Save(folder_, file_system_);
  // Once written, the files hold this directory, so the guard is lifted; edited_ stays set.
  unread_file_exists_ = false;
}

std::vector<std::string> UserDirectoryLogic::Names() const {
  return ToDisplayLines(directory_.names());
}

std::vector<std::string> UserDirectoryLogic::Addresses() const {
  return ToDisplayLines(directory_.addresses());
}

}  // namespace velta
