/*
 * Builds the Japanese message of FileError from three parts: the path as given, a verb chosen by
 * the operation, and a reason chosen by the errno value. The constructor formats the message for
 * what() and also keeps the three values for callers. FileErrorReason also serves on its own for
 * any errno value.
 */
#include "schedule/file_error.h"

#include <cerrno>
#include <cstring>

namespace velta {
namespace {

// The return after the switch is reached only for a value outside the three enumerators, such as
// one cast from an integer.
const char* Verb(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen:
      return "を開けません";
    case FileOperation::kRead:
      return "を読み込めません";
    case FileOperation::kWrite:
      return "を書き込めません";
  }
  return "を扱えません";
}

// path.string() is used unchanged, so a relative name such as "velta.lst" stays relative in the
// message.
std::string Message(const std::filesystem::path& path, FileOperation operation,
                    int error_number) {
  // A file that cannot be created because its folder is missing is reported
  // as such; "no such file" would puzzle someone who is saving a new one.
  const std::string reason =
      operation == FileOperation::kWrite && error_number == ENOENT
          ? "保存先のフォルダーがありません"
          : FileErrorReason(error_number);
  return path.string() + " " + Verb(operation) + ": " + reason;
}

}  // namespace

// Message is computed in the base-class initializer, before the members exist, so it reads the
// parameters and not path_.
FileError::FileError(const std::filesystem::path& path, FileOperation operation,
                     int error_number)
    : std::runtime_error(Message(path, operation, error_number)),
      path_(path),
      operation_(operation),
      error_number_(error_number) {}

std::string FileErrorReason(int error_number) {
  switch (error_number) {
    case ENOENT:
      return "そのようなファイルはありません";
    case EACCES:
    case EPERM:
      return "アクセスが拒否されました";
    case EISDIR:
      return "ファイルではなくフォルダーです";
    case ENOTDIR:
      return "パスの途中にフォルダーでないものがあります";
    case ENOSPC:
      return "ディスクの空き容量が足りません";
    case EDQUOT:
      return "ディスクの使用量が上限に達しています";
    case EROFS:
      return "読み取り専用の場所です";
    case EIO:
      return "入出力エラーが発生しました";
    case ENAMETOOLONG:
      return "ファイル名が長すぎます";
    case EMFILE:
    case ENFILE:
      return "開いているファイルが多すぎます";
    case EBUSY:
    case ETXTBSY:
      return "ファイルが使用中です";
    case EFBIG:
      return "ファイルが大きすぎます";
    // kNotRegularFile is -1, so it can never collide with a real errno value, and it never reaches
    // strerror.
    case kNotRegularFile:
      return "通常のファイルではありません";
    case ELOOP:
      return "シンボリックリンクが循環しています";
    // Unlisted numbers fall back to the number and the strerror text, which comes from the C
    // library in its own locale language and is not necessarily Japanese.
    default:
      return "エラー番号 " + std::to_string(error_number) + " (" +
             std::strerror(error_number) + ")";
  }
}

}  // namespace velta
