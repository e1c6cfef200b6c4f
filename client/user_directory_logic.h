#ifndef VELTA_CLIENT_USER_DIRECTORY_LOGIC_H_
#define VELTA_CLIENT_USER_DIRECTORY_LOGIC_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/file_system.h"
#include "schedule/member_directory.h"

namespace velta {

// What the user directory window ("ユーザー追加") does, without its widgets:
// the member directory of the working folder, edited through texts as they
// are typed (UTF-8) and shown (UTF-8), kept as CP932 in the files.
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

  // Reads both files, once at program start. A missing file leaves its list
  // empty (padded to the other's length); a failure raises FileError after
  // both files were tried, so the caller can show it and go on.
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

  // "終了" and closing: writes both files, replacing them. Throws FileError;
  // both old files then stay as they were. When a file existed but could not
  // be read at Load and nothing was edited since, nothing is written, so an
  // unreadable moment of the shared folder never empties the directory.
  void Save();

  // The lists for display, in file order.
  std::vector<std::string> Names() const;
  std::vector<std::string> Addresses() const;

  const MemberDirectory& directory() const { return directory_; }

 private:
  std::filesystem::path folder_;
  FileSystem& file_system_;
  MemberDirectory directory_;
  bool unread_file_exists_ = false;
  bool edited_ = false;
};

}  // namespace velta

#endif  // VELTA_CLIENT_USER_DIRECTORY_LOGIC_H_
