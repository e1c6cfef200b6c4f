/*
 * Keeps two parallel line lists, member names and addresses, in step through loading, saving and
 * the add, insert and delete edits. Each edit checks its input before touching either list, then
 * changes both lists at the same position, so a position names one pair.
 */
#include "schedule/member_directory.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "schedule/atomic_file.h"
#include "schedule/file_names.h"

namespace velta {
namespace {

// A name or address is one line of its file; a line end inside it would
// shift every later member's pairing.
void CheckOneLine(std::string_view text) {
  if (text.find_first_of("\r\n") != std::string_view::npos) {
    throw std::invalid_argument("名前とアドレスに改行は使えません");
  }
}

}  // namespace

void MemberDirectory::Load(const std::filesystem::path& folder,
                           FileSystem& file_system) {
  std::exception_ptr failure;
  // A failed read is remembered (only the first one) and yields an empty list, so the second file
  // is still read before the error is raised.
  auto read = [&](const char* name) {
    try {
      return LoadLines(folder / name, file_system);
    } catch (const std::exception&) {
      if (!failure) failure = std::current_exception();
      return LineList();
    }
  };
  names_ = read(kUserFileName);
  addresses_ = read(kAddressFileName);
  // Padding the shorter list with empty lines keeps both lists the same length: three names and
  // one address give three addresses, the last two of them empty.
  const size_t count = std::max(names_.size(), addresses_.size());
  names_.resize(count);
  addresses_.resize(count);
  if (failure) std::rethrow_exception(failure);
}

void MemberDirectory::Save(const std::filesystem::path& folder,
                           FileSystem& file_system) const {
  ReplaceFiles({{folder / kUserFileName, JoinLines(names_)},
                {folder / kAddressFileName, JoinLines(addresses_)}},
               file_system);
}

bool MemberDirectory::Add(std::string_view name, std::string_view address) {
  if (name.empty() || address.empty()) return false;
  CheckOneLine(name);
  CheckOneLine(address);
  names_.emplace_back(name);
  addresses_.emplace_back(address);
  return true;
}

bool MemberDirectory::Insert(std::optional<size_t> selected,
                             std::string_view name, std::string_view address) {
  if (name.empty()) return false;
  CheckOneLine(name);
  CheckOneLine(address);
  // No selection, or a position past the end, appends: selecting 7 in a list of 3 inserts at 3.
  const size_t at = selected && *selected < size() ? *selected : size();
  names_.emplace(names_.begin() + static_cast<std::ptrdiff_t>(at), name);
  addresses_.emplace(addresses_.begin() + static_cast<std::ptrdiff_t>(at),
                     address);
  return true;
}

bool MemberDirectory::Delete(std::optional<size_t> selected) {
  if (!selected || *selected >= size()) return false;
  const auto at = static_cast<std::ptrdiff_t>(*selected);
  addresses_.erase(addresses_.begin() + at);
  names_.erase(names_.begin() + at);
  return true;
}

}  // namespace velta
