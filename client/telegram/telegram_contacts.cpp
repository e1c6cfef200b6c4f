/*
 * Loads the telegram window's paired member and address lists from a folder. It also maps a choice
 * in one box to the matching position in its partner box.
 */
#include "client/telegram/telegram_contacts.h"

#include <algorithm>
#include <cerrno>
#include <exception>

#include "client/common/field_text.h"
#include "schedule/file_error.h"
#include "schedule/file_names.h"
#include "schedule/line_list.h"

namespace velta {

void TelegramContacts::Load(const std::filesystem::path& folder,
                            FileSystem& file_system) {
  // Only the first failure other than a missing file is kept. Both files are still read, and it is
  // rethrown only after both lists are assigned.
  std::exception_ptr failure;
  auto read = [&](const char* name) {
    try {
      return ToDisplayLines(LoadLines(folder / name, file_system));
    } catch (const FileError& e) {
      // ENOENT counts as an empty list and is never kept as a failure.
      if (e.error_number() != ENOENT && !failure) {
        failure = std::current_exception();
      }
      return std::vector<std::string>();
    }
  };
  names_ = read(kUserFileName);
  addresses_ = read(kAddressFileName);
  if (failure) std::rethrow_exception(failure);
}

std::optional<std::size_t> PartnerPosition(
    const std::vector<std::string>& items, std::size_t partner_count,
    std::optional<std::size_t> selected, std::string_view text) {
  if (!selected) {
    // For typed text the first equal item wins, so duplicate names resolve to the earliest
    // position.
    auto it = std::find(items.begin(), items.end(), text);
    if (it != items.end()) selected = it - items.begin();
  }
  // A position past the partner list is dropped. For example, with 5 names and 3 addresses,
  // choosing name index 4 gives nothing.
  if (!selected || *selected >= partner_count) return std::nullopt;
  return selected;
}

}  // namespace velta
