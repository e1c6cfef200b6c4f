/*
 * Starts a child with fork and execve; it reads standard input from a socket pair, and its output
 * and error go to nonblocking pipes. Pump moves what the pipes hold into complete output lines and
 * the error text. WaitForLine and LinesUntil scan those lines, remove what they consumed, and pump
 * in slices of at most 50 ms until their deadline. WaitForExit reaps the child and pumps again, so
 * output written just before the exit is kept. The destructor kills and reaps a child that was not
 * yet reaped.
 */
#include "tests/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

extern char** environ;

namespace velta::testing {

namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - Clock::now());
  // A deadline already passed gives 0, which callers take as timed out.
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::filesystem::path& cwd,
                           const Environment& env) {
  // Everything the child needs is prepared before fork(): after it, only
  // async-signal-safe calls are allowed.
  std::vector<std::string> variables;
  // Inherited entries whose name `env` sets are dropped, then `env` is appended: inherited
  // "LANG=C" with {LANG, ja_JP.UTF-8} leaves only the new value.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    bool replaced = false;
    for (const auto& [name, value] : env) {
      // Matching on name plus "=" keeps "PATH" from replacing "PATHEXT".
      replaced = replaced || variable.starts_with(name + "=");
    }
    if (!replaced) variables.push_back(variable);
  }
  for (const auto& [name, value] : env) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  // These pointers point into `variables`, which must not change from here until execve.
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);
  // Copied because execve takes non-const char pointers.
  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  for (std::string& a : arguments) args.push_back(a.data());
  args.push_back(nullptr);

  int in[2];
  int out[2];
  int err[2];
  // Standard input is a socket, so that writing to a child that has gone
  // fails with EPIPE instead of raising SIGPIPE in the test.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 ||
      ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    // On failure pid_ and the descriptors stay -1, and WriteLine returns false.
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // Status 126 means chdir failed and 127 means execve failed; WaitForExit reports them like any
    // other exit status.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The parent keeps only its own ends; with the child's ends closed here, the reads see end of
  // file once the child is gone.
  in_fd_ = in[1];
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
  CloseInput();
  if (out_fd_ >= 0) ::close(out_fd_);
  if (err_fd_ >= 0) ::close(err_fd_);
}

void ChildProcess::Pump(int timeout_ms) {
  // After poll, both pipes are read until they are empty; the nonblocking reads then return -1.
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
  // Only complete lines are moved: "ab\ncd" yields the line "ab" and leaves "cd" waiting for its
  // line feed.
  while ((end = out_partial_.find('\n')) != std::string::npos) {
    out_lines_.push_back(out_partial_.substr(0, end));
    out_partial_.erase(0, end + 1);
  }
}

bool ChildProcess::WaitForLine(const std::string& line, int deadline_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadline_ms);
  std::size_t seen = 0;
  for (;;) {
    for (; seen < out_lines_.size(); ++seen) {
      // Matches a line equal to `line` or ending with it.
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

bool ChildProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t written = 0;
  // send may take only part of the text, so the loop goes on until all of it is written.
  while (in_fd_ >= 0 && written < text.size()) {
    const ssize_t n = ::send(in_fd_, text.data() + written,
                             text.size() - written, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  // False when the input was closed before or during the write.
  return in_fd_ >= 0;
}

void ChildProcess::CloseInput() {
  if (in_fd_ >= 0) ::close(in_fd_);
  in_fd_ = -1;
}

std::optional<std::vector<std::string>> ChildProcess::LinesUntil(
    const std::function<bool(const std::string&)>& last, int deadline_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(deadline_ms);
  std::size_t seen = 0;
  for (;;) {
    for (; seen < out_lines_.size(); ++seen) {
      if (!last(out_lines_[seen])) continue;
      std::vector<std::string> taken(out_lines_.begin(),
                                     out_lines_.begin() + seen + 1);
      out_lines_.erase(out_lines_.begin(), out_lines_.begin() + seen + 1);
      return taken;
    }
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return std::nullopt;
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
      // Collects what is still in the pipes after the exit.
      Pump(0);
      Pump(0);
      // exited_ is set first, so the destructor does not kill a reaped pid. A death by signal
      // gives nothing.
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
