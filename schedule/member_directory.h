#ifndef VELTA_SCHEDULE_MEMBER_DIRECTORY_H_
#define VELTA_SCHEDULE_MEMBER_DIRECTORY_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "schedule/file_system.h"
#include "schedule/line_list.h"

namespace velta {

// The workgroup's members: line i of "user.dat" is the name of member i and
// line i of "addr.dat" the address of that member's machine. The two lists
// always have the same length, so a position names one member in both.
// Names and addresses are CP932 bytes.
class MemberDirectory {
 public:
  // Reads both files of "folder". A file that cannot be read raises
  // FileError (the first failure) after the other file was still read; the
  // lists then hold what could be read, the shorter one padded with empty
  // lines, so nothing of a readable file is lost at the next Save.
  void Load(const std::filesystem::path& folder,
            FileSystem& file_system = FileSystem::Default());

  // Writes both files of "folder" with equal line counts. Both are written
  // before either replaces its old file, so a failed write (FileError)
  // leaves both old files as they were.
  void Save(const std::filesystem::path& folder,
            FileSystem& file_system = FileSystem::Default()) const;

  // "追加": appends the pair. Does nothing and returns false when the name
  // or the address is empty.
  bool Add(std::string_view name, std::string_view address);

  // "挿入": inserts the pair at the selected position (the end when nothing
  // or a position past the end is selected); the pair there and all after
  // it move down. The address may be empty. Does nothing and returns false
  // when the name is empty.
  bool Insert(std::optional<size_t> selected, std::string_view name,
              std::string_view address);

  // "削除": removes the selected pair. Does nothing and returns false when
  // nothing or a position past the end is selected.
  bool Delete(std::optional<size_t> selected);

  const LineList& names() const { return names_; }
  const LineList& addresses() const { return addresses_; }
  size_t size() const { return names_.size(); }

 private:
  LineList names_;
  LineList addresses_;
};

}  // namespace velta

#endif  // VELTA_SCHEDULE_MEMBER_DIRECTORY_H_
