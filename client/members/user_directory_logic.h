#ifndef VELTA_CLIENT_MEMBERS_USER_DIRECTORY_LOGIC_H_
#define VELTA_CLIENT_MEMBERS_USER_DIRECTORY_LOGIC_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "schedule/file_system.h"
#include "schedule/member_directory.h"

namespace velta {

// What the user directory window ("ユーザー追加") does, without its widgets:
// the member directory of the working folder, edited through texts as they
// are typed (UTF-8) and shown (UTF-8), kept as CP932 in the files.
//
// The files are shared by every member. Each edit is remembered as what the
// user did (this pair added, this pair inserted before that one, that pair
// deleted), and Save applies those edits to the files as they are at that
// moment, so a member that a colleague added meanwhile is kept.
class UserDirectoryLogic {
 public:
  // How an edit command ended.
  enum class Outcome {
    kDone,          // the lists changed; the edit lines are emptied
    kIgnored,       // a required edit line was empty; nothing changed
    kCommaRefused,  // the name holds ","; nothing changed, the text stays
  };

  // "folder" holds "user.dat" and "addr.dat"; "file_system" must outlive
  // this object.
  explicit UserDirectoryLogic(std::filesystem::path folder,
                              FileSystem& file_system = FileSystem::Default());

  // Reads both files afresh and forgets earlier edits; the window does it
  // at each opening. A missing file leaves its list empty (padded to the
  // other's length); a failure raises FileError after both files were
  // tried, so the caller can show it and go on.
  void Load();

  // "追加": both texts are required. Throws EncodingError (nothing changed)
  // for a character CP932 cannot hold.
  Outcome Add(std::string_view name, std::string_view address);
  // "挿入" at the selected name's position (the end without a selection);
  // the address may be empty. Throws EncodingError as Add.
  Outcome Insert(std::optional<size_t> selected, std::string_view name,
                 std::string_view address);
  // "削除" of the selected pair; false when nothing is selected.
  bool Delete(std::optional<size_t> selected);

  // "終了" and closing: without edits nothing is written. Otherwise reads
  // both files again, applies this user's edits to what they hold now (an
  // edit whose pair is gone is skipped) and writes both, replacing them.
  // Throws FileError when a file that exists cannot be read (nothing is
  // written: an unreadable moment never empties the directory) or cannot
  // be written (both old files then stay as they were).
  void Save();
  bool Edited() const { return !edits_.empty(); }

  // The lists for display, in file order.
  std::vector<std::string> Names() const;
  std::vector<std::string> Addresses() const;

  const MemberDirectory& directory() const { return directory_; }

 private:
  std::filesystem::path folder_;
  FileSystem& file_system_;
  struct Edit {
    enum class Kind { kAdd, kInsert, kDelete } kind;
    std::string name;     // CP932
    std::string address;  // CP932
    // kInsert: the pair it went in front of; none for the end.
    std::optional<std::pair<std::string, std::string>> before;
  };
  std::optional<std::pair<std::string, std::string>> PairAt(
      std::optional<size_t> position) const;

  MemberDirectory directory_;
  std::vector<Edit> edits_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_MEMBERS_USER_DIRECTORY_LOGIC_H_
