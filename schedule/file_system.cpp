#include "schedule/file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "schedule/file_error.h"

namespace velta {
namespace {

// Closes a descriptor on scope exit unless released.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  // Closes now and reports the result of close(2).
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// The permission bits a newly created file gets under the current umask.
mode_t DefaultFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

class PosixFileSystem : public FileSystem {
 public:
  std::string ReadFile(const std::filesystem::path& path) override {
    // O_NONBLOCK keeps a named pipe from blocking the open; it has no
    // effect on regular files, the only kind that is read.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) throw FileError(path, FileOperation::kOpen, errno);
    struct stat info;
    if (::fstat(fd.get(), &info) != 0) {
      throw FileError(path, FileOperation::kRead, errno);
    }
    if (S_ISDIR(info.st_mode)) {
      throw FileError(path, FileOperation::kOpen, EISDIR);
    }
    if (!S_ISREG(info.st_mode)) {
      throw FileError(path, FileOperation::kOpen, kNotRegularFile);
    }
    std::string content;
    content.reserve(static_cast<size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        throw FileError(path, FileOperation::kRead, errno);
      }
      content.append(buffer, static_cast<size_t>(n));
    }
    return content;
  }

  std::filesystem::path WriteTemporary(const std::filesystem::path& target,
                                       std::string_view content) override {
    std::string pattern = ".";
    pattern += target.filename().string();
    pattern += ".XXXXXX";
    int fd = -1;
    std::string name;
    // A start of the server removes every temporary that no program holds
    // (a crash left it); a new one is held from the moment it exists, and
    // one removed in the instant before the lock is made again.
    for (int attempt = 0; fd < 0; ++attempt) {
      name = (FolderOf(target) / pattern).string();
      fd = ::mkostemp(name.data(), O_CLOEXEC);
      if (fd < 0) throw FileError(target, FileOperation::kWrite, errno);
      struct stat held;
      if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 &&
          held.st_nlink == 0 && attempt < 3) {
        ::close(fd);
        fd = -1;
      }
    }
    Descriptor descriptor(fd);
    const std::filesystem::path temporary(name);
    try {
      struct stat info;
      const mode_t mode = ::stat(target.c_str(), &info) == 0
                              ? (info.st_mode & 07777)
                              : DefaultFileMode();
      if (::fchmod(fd, mode) != 0) Fail(target);
      size_t written = 0;
      while (written < content.size()) {
        const ssize_t n =
            ::write(fd, content.data() + written, content.size() - written);
        if (n < 0) {
          if (errno == EINTR) continue;
          Fail(target);
        }
        written += static_cast<size_t>(n);
      }
      if (::fsync(fd) != 0) Fail(target);
    } catch (...) {
      ::unlink(name.c_str());
      throw;
    }
    // Still open, so still locked, until it is renamed or removed.
    const std::lock_guard lock(mutex_);
    held_[name] = descriptor.Release();
    return temporary;
  }

  void Rename(const std::filesystem::path& from,
              const std::filesystem::path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      const int error = errno;
      Let(from);
      throw FileError(to, FileOperation::kWrite, error);
    }
    Let(from);
    // Make the new directory entry durable too; a failure here loses
    // nothing that a reader could see, so it is not reported.
    Descriptor folder(
        ::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0) ::fsync(folder.get());
  }

  void Remove(const std::filesystem::path& path) noexcept override {
    ::unlink(path.c_str());
    Let(path);
  }

 private:
  [[noreturn]] static void Fail(const std::filesystem::path& target) {
    throw FileError(target, FileOperation::kWrite, errno);
  }

  // Lets go of a temporary's lock, if this object holds it.
  void Let(const std::filesystem::path& temporary) noexcept {
    int fd = -1;
    {
      const std::lock_guard lock(mutex_);
      auto it = held_.find(temporary.string());
      if (it == held_.end()) return;
      fd = it->second;
      held_.erase(it);
    }
    ::close(fd);
  }

  std::mutex mutex_;
  std::map<std::string, int> held_;  // temporaries written, not yet renamed
};

}  // namespace

FileSystem& FileSystem::Default() {
  static PosixFileSystem* const file_system = new PosixFileSystem;
  return *file_system;
}

}  // namespace velta
