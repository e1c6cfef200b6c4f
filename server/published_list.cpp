#include "server/published_list.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "schedule/atomic_file.h"
#include "schedule/change_history.h"
#include "schedule/file_error.h"
#include "schedule/file_names.h"
#include "schedule/list_change.h"
#include "schedule/list_sort.h"
#include "server/http/web_credentials.h"
#include "trust/folder_key.h"

namespace velta {

std::filesystem::path PublishedList::ListPath() const {
  return folder_ / kListFileName;
}

std::filesystem::path PublishedList::ProposalPath() const {
  return folder_ / kProposedListFileName;
}

std::optional<PublishedList::Signature> PublishedList::SignatureOf(
    const std::filesystem::path& path, int* error) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    if (error != nullptr) *error = errno;
    return std::nullopt;
  }
  return Signature{
      info.st_dev, info.st_ino, info.st_size,
      std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
}

void PublishedList::Refresh() {
  int error = 0;
  const std::optional<Signature> now = SignatureOf(ListPath(), &error);
  if (!now) {
    if (error != ENOENT) {
      throw FileError(ListPath(), FileOperation::kOpen, error);
    }
    if (!loaded_) {
      lines_ = std::make_shared<LineList>();
      loaded_ = true;
      settled_ = true;
    }
    return;
  }
  if (loaded_ && signature_ == now) return;
  auto before = lines_;
  const bool was_loaded = loaded_;
  lines_ = std::make_shared<LineList>(LoadLines(ListPath(), *file_system_));
  // The text of what was read, as a broadcast would send it; edits are not
  // spliced from it until the next full commit (the list is not Settled).
  text_ = std::make_shared<const std::string>(JoinLines(*lines_));
  loaded_ = true;
  settled_ = false;
  signature_ = now;
  if (was_loaded && OnChangedOutside) OnChangedOutside(*before, *lines_);
}

void PublishedList::SkipCurrentProposal() {
  try {
    const std::optional<Signature> signature = SignatureOf(ProposalPath());
    taken_proposal_ =
        Proposal{file_system_->ReadFile(ProposalPath()), signature};
  } catch (const FileError&) {
    taken_proposal_.reset();
  }
}

std::optional<LineList> PublishedList::ReadProposal() {
  // The same lines written anew (a member adds again what another removed)
  // are a new proposal; only the very file taken last is passed over.
  const std::optional<Signature> signature = SignatureOf(ProposalPath());
  Proposal proposal{file_system_->ReadFile(ProposalPath()), signature};
  if (taken_proposal_ && taken_proposal_->content == proposal.content &&
      taken_proposal_->signature == proposal.signature) {
    return std::nullopt;
  }
  LineList lines = SplitLines(proposal.content);
  read_proposal_ = std::move(proposal);
  return lines;
}

const LineList& PublishedList::Commit(LineList lines) {
  const bool settled = SortSettlesAll(lines);
  return CommitSorted(SortListLines(std::move(lines), collator_), settled);
}

const LineList& PublishedList::CommitSorted(LineList sorted, bool settled) {
  auto text = std::make_shared<const std::string>(JoinLines(sorted));
  LineList added, removed;
  if (BeforeWrite) DiffLists(*lines_, sorted, added, removed);
  Write(*text, added, removed);
  Committed(std::make_shared<LineList>(std::move(sorted)), std::move(text),
            settled);
  return *lines_;
}

const LineList& PublishedList::CommitEdit(const SortedEdit& edit) {
  // The text comes from the last one; the list is made only once the file
  // is written, so a failure leaves both as they were.
  auto text = std::make_shared<const std::string>(
      JoinSortedEdit(*lines_, *text_, edit));
  LineList added, removed;
  if (BeforeWrite) {
    for (std::size_t i = 0; i < edit.removed.size(); ++i) {
      if (edit.removed[i]) removed.push_back((*lines_)[i]);
    }
    for (const auto& [at, line] : edit.inserted) added.push_back(line);
  }
  Write(*text, added, removed);
  // Nobody else holds the old list (the web side lets go of it when it gets
  // the next one): its lines move into the new one instead of being copied.
  auto lines = std::make_shared<LineList>(
      lines_.use_count() == 1 ? ApplySortedEdit(std::move(*lines_), edit)
                              : ApplySortedEdit(*lines_, edit));
  Committed(std::move(lines), std::move(text), edit.settled);
  return *lines_;
}

void PublishedList::Write(const std::string& text, const LineList& added,
                          const LineList& removed) {
  const bool recorded = BeforeWrite && (!added.empty() || !removed.empty());
  if (recorded) BeforeWrite(added, removed);
  try {
    ReplaceFile(ListPath(), text, *file_system_);
  } catch (...) {
    if (recorded && WriteFailed) WriteFailed();
    throw;
  }
}

void PublishedList::Committed(std::shared_ptr<LineList> lines,
                              std::shared_ptr<const std::string> text,
                              bool settled) {
  lines_ = std::move(lines);
  text_ = std::move(text);
  loaded_ = true;
  settled_ = settled;
  signature_ = SignatureOf(ListPath());
  if (read_proposal_) taken_proposal_ = std::move(read_proposal_);
  read_proposal_.reset();
}

int RemoveLeftTemporaries(const std::filesystem::path& folder) {
  // The names FileSystem::WriteTemporary gives: "." name "." six letters.
  static constexpr const char* kNames[] = {
      kListFileName, kProposedListFileName, kBackupFileName, kSnapshotFileName,
      kUserFileName, kAddressFileName,      kKeyFileName,
      http::kWebCredentialsFileName};
  int removed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    bool ours = false;
    for (const char* base : kNames) {
      const std::string prefix = std::string(".") + base + ".";
      ours = ours || (name.size() == prefix.size() + 6 &&
                      name.compare(0, prefix.size(), prefix) == 0);
    }
    if (!ours) continue;
    const int fd = ::open(entry.path().c_str(),
                          O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat info;
    // A program that is writing it holds its lock; a leftover nobody holds.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::unlink(entry.path().c_str()) == 0) {
      ++removed;
    }
    ::close(fd);
  }
  return removed;
}

}  // namespace velta
