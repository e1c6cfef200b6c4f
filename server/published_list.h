#ifndef VELTA_SERVER_PUBLISHED_LIST_H_
#define VELTA_SERVER_PUBLISHED_LIST_H_

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "schedule/file_system.h"
#include "schedule/line_list.h"
#include "schedule/list_change.h"
#include "schedule/list_collator.h"

namespace velta {

// The server's copy of "velta.lst": the one list that every change is
// applied to, in memory between updates. The file is read again only when
// it changed on disk (another program wrote it: its inode, size or time
// differ from what this object last read or wrote), and written only as a
// whole, atomically, sorted.
//
// Also remembers the "velta.tmp" that was last taken (its content and the
// file's identity and time), so a bare notice whose "velta.tmp" was not
// written again (a stray byte, a repeated notice) publishes nothing.
class PublishedList {
 public:
  // `file_system` must outlive this object.
  explicit PublishedList(FileSystem& file_system = FileSystem::Default())
      : file_system_(&file_system) {}

  void SetFileSystem(FileSystem& file_system) { file_system_ = &file_system; }
  void SetFolder(std::filesystem::path folder) { folder_ = std::move(folder); }

  // Brings the list up to date with "velta.lst". A missing file gives an
  // empty list when none was read yet and keeps the list otherwise. Throws
  // FileError when the file exists but cannot be read; the list then stays.
  void Refresh();
  // Whether a list is held (Refresh succeeded once).
  bool Loaded() const { return loaded_; }
  const LineList& Lines() const { return *lines_; }
  // The same list, shared with readers on other threads; each commit makes a
  // new one, so a reader's copy never changes under it.
  std::shared_ptr<const LineList> Shared() const { return lines_; }

  // Takes the "velta.tmp" present now as already published (at start, so a
  // proposal left by an earlier run is never published by a stray notice).
  void SkipCurrentProposal();
  // The lines of "velta.tmp" for a bare notice, or nothing when its content
  // is the one taken last. Throws FileError.
  std::optional<LineList> ReadProposal();

  // Counts the proposal read since the last commit as taken without
  // publishing it (it held nothing new).
  void SkipReadProposal() {
    if (read_proposal_) taken_proposal_ = std::move(read_proposal_);
    read_proposal_.reset();
  }

  // Sorts `lines` and writes them to "velta.lst"; they become the list, and
  // a proposal read since the last commit counts as taken. Returns the
  // sorted lines. Throws FileError; the list and the file then stay.
  const LineList& Commit(LineList lines);
  // Commit for lines that are already in the order a sort gives them;
  // `settled` tells whether a second sort would leave them as they are.
  const LineList& CommitSorted(LineList sorted, bool settled);
  // Commit of `edit` made to the list held (which must be Settled()): the
  // text is spliced from the last one and the kept lines are moved when no
  // reader holds the list.
  const LineList& CommitEdit(const SortedEdit& edit);
  // Whether the list held is one that a sort leaves exactly as it is (the
  // last commit's, as a rule), so changes can be merged into it; a file
  // that another program wrote is not taken to be one.
  bool Settled() const { return settled_; }
  // The bytes of the last commit as written to "velta.lst" (or of the list
  // as last read from it), shared with the connections that send them.
  std::shared_ptr<const std::string> Text() const { return text_; }

  std::filesystem::path ListPath() const;
  std::filesystem::path ProposalPath() const;

  // Called by every commit with what it really changes (the lines added
  // and removed), before "velta.lst" is written; an exception it throws
  // stops the commit, and the list and the file stay. Not called when no
  // line changes.
  std::function<void(const LineList& added, const LineList& removed)>
      BeforeWrite;
  // Called when the write that followed BeforeWrite failed.
  std::function<void()> WriteFailed;
  // Called by Refresh when another program changed "velta.lst" since this
  // object last read or wrote it.
  std::function<void(const LineList& before, const LineList& after)>
      OnChangedOutside;

 private:
  // Writes `text` as "velta.lst" between BeforeWrite and, on a failure,
  // WriteFailed.
  void Write(const std::string& text, const LineList& added,
             const LineList& removed);
  void Committed(std::shared_ptr<LineList> lines,
                 std::shared_ptr<const std::string> text, bool settled);

  struct Signature {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t mtime_ns = 0;
    friend bool operator==(const Signature&, const Signature&) = default;
  };
  // Sets `*error` to errno when the file cannot be looked at.
  static std::optional<Signature> SignatureOf(const std::filesystem::path& p,
                                              int* error = nullptr);

  FileSystem* file_system_;
  std::filesystem::path folder_ = ".";
  ListCollator collator_;
  // Not const: a list nobody else holds gives its lines to the next one.
  std::shared_ptr<LineList> lines_ = std::make_shared<LineList>();
  bool loaded_ = false;
  bool settled_ = false;
  std::shared_ptr<const std::string> text_ =
      std::make_shared<const std::string>();
  std::optional<Signature> signature_;
  struct Proposal {
    std::string content;
    std::optional<Signature> signature;
  };
  std::optional<Proposal> taken_proposal_;
  std::optional<Proposal> read_proposal_;
};

// Removes the temporary files that an atomic replacement of one of the
// shared folder's files leaves when its program dies between writing and
// renaming (".velta.lst.Ab12Cd" and the like), whatever their age, unless
// a program holds one (a write in progress: FileSystem::WriteTemporary
// locks it). Returns how many went.
int RemoveLeftTemporaries(const std::filesystem::path& folder);

}  // namespace velta

#endif  // VELTA_SERVER_PUBLISHED_LIST_H_
