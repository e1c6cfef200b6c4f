/*
 * Starts a program as a child process and gathers its standard output as lines and its standard
 * error as one string. Pump alone reads the pipes; WaitForLine and WaitForExit call it in short
 * slices until their deadline, and each successful WaitForLine drops the lines up to its match. A
 * child still running at destruction is killed and reaped.
 */
#include "tests/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace velta::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Time to the deadline in whole milliseconds, or zero once it has passed, which callers take as a
// timeout.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& cwd) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // Exit codes 126 and 127 tell a failed chdir from a failed exec in WaitForExit's result.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv)
      args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // The parent's write ends were closed just above, so reads reach end of file once the child
  // exits.
  out_fd_ = out[0];
  err_fd_ = err[0];
  ::fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  ::fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) ::close(out_fd_);
  if (err_fd_ >= 0) ::close(err_fd_);
}

void ChildProcess::Pump(int timeout_ms) {
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (::poll(fds, 2, timeout_ms) <= 0) return;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(out_fd_, buffer, sizeof(buffer))) > 0) {
    out_partial_.append(buffer, static_cast<std::size_t>(n));
  }
  while ((n = ::read(err_fd_, buffer, sizeof(buffer))) > 0) {
    err_.append(buffer, static_cast<std::size_t>(n));
  }
  std::size_t end;
  // A trailing piece without a newline waits in out_partial_ for the rest of its line.
  while ((end = out_partial_.find('\n')) != std::string::npos) {
    out_lines_.push_back(out_partial_.substr(0, end));
    out_partial_.erase(0, end + 1);
  }
}

bool ChildProcess::WaitForLine(const std::string& line, int deadline_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadline_ms);
  std::size_t seen = 0;
  for (;;) {
    // seen survives each Pump, so lines already checked are not checked again; with lines "x",
    // "port: 1" and "y", waiting for "port: 1" leaves only "y".
    for (; seen < out_lines_.size(); ++seen) {
      if (out_lines_[seen].ends_with(line)) {
        ++seen;
        // Later waits look only at lines after this one.
        out_lines_.erase(out_lines_.begin(), out_lines_.begin() + seen);
        return true;
      }
    }
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    Pump(std::min(left, 50));
  }
}

std::optional<int> ChildProcess::WaitForExit(int deadline_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadline_ms);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      // Takes what the child wrote before it ended, so Err and OutLines are complete after an
      // exit.
      Pump(0);
      Pump(0);
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return std::nullopt;
    }
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return std::nullopt;
    Pump(std::min(left, 20));
  }
}

void ChildProcess::Signal(int signal_number) { ::kill(pid_, signal_number); }

}  // namespace velta::testing
