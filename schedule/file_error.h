#ifndef VELTA_SCHEDULE_FILE_ERROR_H_
#define VELTA_SCHEDULE_FILE_ERROR_H_

#include <filesystem>
#include <stdexcept>
#include <string>

namespace velta {

// What was being done to a file when it failed; chooses the verb of the
// message.
enum class FileOperation { kOpen, kRead, kWrite };

// A file that could not be opened, read or written. what() is a Japanese
// UTF-8 text that names the file and the reason, ready for a message box:
// "velta.lst を開けません: そのようなファイルはありません".
class FileError : public std::runtime_error {
 public:
  FileError(const std::filesystem::path& path, FileOperation operation,
            int error_number);

  const std::filesystem::path& path() const { return path_; }
  FileOperation operation() const { return operation_; }
  // The errno value that caused the failure.
  int error_number() const { return error_number_; }

 private:
  std::filesystem::path path_;
  FileOperation operation_;
  int error_number_;
};

// The error number for a path that names a pipe, socket or device where a
// file is expected.
inline constexpr int kNotRegularFile = -1;

// The Japanese reason text for an errno value ("アクセスが拒否されました").
std::string FileErrorReason(int error_number);

}  // namespace velta

#endif  // VELTA_SCHEDULE_FILE_ERROR_H_
