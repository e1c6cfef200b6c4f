#ifndef VELTA_CLIENT_TELEGRAM_TELEGRAM_CONTACTS_H_
#define VELTA_CLIENT_TELEGRAM_TELEGRAM_CONTACTS_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/file_system.h"

namespace velta {

// The pick lists of the telegram window: member names from "user.dat" and
// their addresses from "addr.dat", for display (UTF-8). Position i of one
// list belongs to position i of the other.
class TelegramContacts {
 public:
  // Reads both files of `folder`. A missing file gives an empty list (a new
  // workgroup has no members yet). Any other failure throws FileError after
  // both files were tried; the lists then hold what could be read.
  void Load(const std::filesystem::path& folder,
            FileSystem& file_system = FileSystem::Default());

  const std::vector<std::string>& Names() const { return names_; }
  const std::vector<std::string>& Addresses() const { return addresses_; }

 private:
  std::vector<std::string> names_;
  std::vector<std::string> addresses_;
};

// The position of the partner item a box shows when its partner box
// changed: the position of the item chosen in the changed box. `selected`
// is the position chosen from the list; for typed text (nullopt) the first
// item equal to `text` counts as chosen. Nothing when nothing was chosen or
// the partner list, `partner_count` items long, has no item there.
std::optional<std::size_t> PartnerPosition(
    const std::vector<std::string>& items, std::size_t partner_count,
    std::optional<std::size_t> selected, std::string_view text);

}  // namespace velta

#endif  // VELTA_CLIENT_TELEGRAM_TELEGRAM_CONTACTS_H_
