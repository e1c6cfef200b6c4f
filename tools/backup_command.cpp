// veltactl backup DIR [--state SHARED]: a dated copy of the shared folder's
// list, member directory and day notes, byte for byte, in a new folder
// "velta-backup-YYYYMMDD-HHMMSS" inside DIR.

#include <QCommandLineParser>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "schedule/file_names.h"
#include "tools/tool_command.h"

namespace velta {
namespace {

namespace fs = std::filesystem;

// Printed after every usage error and at the top of the --help text.
constexpr char kUsage[] = "使い方: veltactl backup DIR [--state SHARED]\n";
constexpr char kDescription[] =
    "共有フォルダの予定リスト（velta.lst）、名簿（user.dat）、アドレス帳"
    "（addr.dat）と詳細予定のフォルダ（dat）を、DIR の中に新しく作るフォルダ "
    "velta-backup-YYYYMMDD-HHMMSS へそのまま（バイト単位で同じに）写します。"
    "DIR はあらかじめ作っておいてください。写したものを表示します。"
    "元に戻すには、サーバーを止めてから写したものを共有フォルダへ写し戻します。";
constexpr char kOptions[] =
    "  --state SHARED   共有フォルダ（既定は今のフォルダ）\n";

// Writes the reason and then the usage line to the error stream, and returns exit status 1 so a
// caller can return the result directly.
int UsageError(ToolStreams& io, const std::string& why) {
  io.err << "veltactl backup: " << why << "\n" << kUsage;
  return 1;
}

// A name not yet taken inside "parent": the local time of now, with "-2",
// "-3" ... after it when a backup of the same second is already there.
fs::path NewBackupFolder(const fs::path& parent) {
  // The folder name uses the local clock of the machine running the tool. localtime_r fills the
  // caller's own tm instead of shared static storage.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  // The format always gives 15 characters, which fits the 32-byte buffer with room to spare.
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = std::string("velta-backup-") + stamp;
  fs::path folder = parent / base;
  // The suffix starts at 2, so the first backup of a second has none. For example, if base and
  // base-2 already exist, the loop stops at base-3.
  for (int n = 2; fs::exists(folder); ++n) {
    folder = parent / (base + "-" + std::to_string(n));
  }
  return folder;
}

// Copies the notes folder; returns the number of files and their bytes.
void CopyNotes(const fs::path& from, const fs::path& to, std::uintmax_t& files,
               std::uintmax_t& bytes) {
  // This is the throwing overload, so a failure here or in any copy below leaves through
  // RunBackup's catch, which removes the whole backup.
  fs::create_directory(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
    const fs::path target = to / entry.path().filename();
    // Subfolders recurse with the same counters, so the totals cover the whole tree. Entries that
    // are neither folders nor regular files are not copied and not counted.
    if (entry.is_directory()) {
      CopyNotes(entry.path(), target, files, bytes);
    } else if (entry.is_regular_file()) {
      // The size is read from the copy rather than the source, so the reported bytes are what was
      // actually written.
      fs::copy_file(entry.path(), target);
      ++files;
      bytes += fs::file_size(target);
    }
  }
}

int RunBackup(const QStringList& arguments, ToolStreams& io) {
  QCommandLineParser parser;
  const QCommandLineOption help({"h", "help"}, "この説明を表示します。");
  const QCommandLineOption state("state", "共有フォルダ", "SHARED", ".");
  parser.addOptions({help, state});
  // The fixed first element is there because QCommandLineParser::parse takes the first element as
  // the program name, not as an argument.
  if (!parser.parse(QStringList{"veltactl"} + arguments)) {
    return UsageError(io, parser.errorText().toStdString());
  }
  if (parser.isSet(help)) {
    io.out << kUsage << "\n" << kDescription << "\n\n" << kOptions;
    return 0;
  }
  const QStringList folders = parser.positionalArguments();
  if (folders.size() != 1) {
    return UsageError(io, folders.empty()
                              ? "写し先のフォルダ DIR を指定してください。"
                              : "写し先のフォルダは一つだけ指定してください。");
  }
  const fs::path parent = ToolPath(folders[0]);
  const fs::path shared = ToolPath(parser.value(state));
  // The tool never creates DIR. Only the dated folder inside it is made.
  if (!fs::is_directory(parent)) {
    io.err << "veltactl backup: 写し先のフォルダ " << parent.string()
           << " がありません。先に作ってください。\n";
    return 1;
  }
  // Only the list file is required to treat the folder as shared. The member and address files and
  // the notes folder may be missing, and each missing one is reported.
  if (!fs::exists(shared / kListFileName)) {
    io.err << "veltactl backup: " << (shared / kListFileName).string()
           << " がありません。共有フォルダで実行するか --state で指定して"
              "ください。\n";
    return 1;
  }

  // The name is chosen outside the try so that the catch can remove the same folder.
  const fs::path folder = NewBackupFolder(parent);
  // Lines are collected here and printed only after every copy succeeds. A failed run prints only
  // the error.
  std::string report;
  // This is a sink for the non-throwing remove_all, so cleanup inside the catch cannot throw a
  // second time.
  std::error_code error;
  try {
    fs::create_directory(folder);
    for (const char* name : {kListFileName, kUserFileName, kAddressFileName}) {
      if (!fs::exists(shared / name)) {
        report += "  " + std::string(name) + "（共有フォルダにないので写して"
                  "いません）\n";
        continue;
      }
      fs::copy_file(shared / name, folder / name);
      report += "  " + std::string(name) + "（" +
                std::to_string(fs::file_size(folder / name)) + " バイト）\n";
    }
    // A missing notes folder is not an error. It is only noted in the report.
    if (fs::is_directory(shared / kNoteFolderName)) {
      std::uintmax_t files = 0;
      std::uintmax_t bytes = 0;
      CopyNotes(shared / kNoteFolderName, folder / kNoteFolderName, files,
                bytes);
      report += "  " + std::string(kNoteFolderName) + "/（詳細予定 " +
                std::to_string(files) + " ファイル、" + std::to_string(bytes) +
                " バイト）\n";
    } else {
      report += "  " + std::string(kNoteFolderName) +
                "/（共有フォルダにないので写していません）\n";
    }
  } catch (const fs::filesystem_error& failure) {
    // A backup that holds only a part would mislead at a restore.
    fs::remove_all(folder, error);
    // The message names the path that failed (path1) and the system's reason for it.
    io.err << "veltactl backup: 写せませんでした（"
           << failure.path1().string() << ": " << failure.code().message()
           << "）。写しかけたものは消しました。\n";
    return 1;
  }
  io.out << folder.string() << " に写しました:\n" << report;
  return 0;
}

const ToolCommandRegistration kBackup(
    {"backup", "予定リスト・名簿・詳細予定を日付入りのフォルダへ写します",
     &RunBackup});

}  // namespace
}  // namespace velta
