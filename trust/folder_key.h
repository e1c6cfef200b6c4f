#ifndef VELTA_TRUST_FOLDER_KEY_H_
#define VELTA_TRUST_FOLDER_KEY_H_

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace velta {

// The shared folder's secret: whoever can read it may change the schedule
// through the server. It lives beside "velta.lst" as "velta.key", one line
// of 64 hexadecimal digits, readable only by the owner and group of
// "velta.lst" (the folder's members).
inline constexpr char kKeyFileName[] = "velta.key";
inline constexpr std::size_t kFolderKeyBytes = 32;

struct FolderKey {
  std::array<unsigned char, kFolderKeyBytes> bytes{};
  friend bool operator==(const FolderKey&, const FolderKey&) = default;
};

// The result of reading the key file: the key, or a Japanese text (UTF-8)
// that says why there is none ("velta.key がありません" …).
struct KeyReading {
  std::optional<FolderKey> key;
  std::string problem;
};

std::filesystem::path KeyPath(const std::filesystem::path& folder);

// Reads the key of `folder`. Never throws: a missing, unreadable or
// malformed file gives its problem.
KeyReading ReadFolderKey(const std::filesystem::path& folder);

// Makes a new key from the kernel's random source and replaces the key file
// with it atomically, with the permissions described above. Throws
// FileError when the file cannot be written.
FolderKey CreateFolderKey(const std::filesystem::path& folder);

// The key of `folder`; when there is no key file yet, a new one is created.
// A key file that exists but cannot be read or is malformed is left alone
// and its problem returned.
KeyReading ReadOrCreateFolderKey(const std::filesystem::path& folder);

}  // namespace velta

#endif  // VELTA_TRUST_FOLDER_KEY_H_
