#ifndef VELTA_TESTS_CHILD_PROCESS_H_
#define VELTA_TESTS_CHILD_PROCESS_H_

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velta::testing {

// A child process with its standard input fed by the test and its standard
// output and error captured, started in folder `cwd` with the test's
// environment plus `env` (name, value; a name given replaces the inherited
// value). The destructor kills a child that is still running.
class ChildProcess {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  ChildProcess(const std::vector<std::string>& argv,
               const std::filesystem::path& cwd, const Environment& env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits until a line of standard output equals `line` or ends with it.
  bool WaitForLine(const std::string& line, int deadline_ms = 10000);
  // Writes `line` and a line feed to the child's standard input; false when
  // the child no longer reads it.
  bool WriteLine(const std::string& line);
  // Waits for a line of standard output for which `last` holds and returns
  // the lines up to and including it (those taken by no earlier wait), or
  // nothing when it does not come within the deadline.
  std::optional<std::vector<std::string>> LinesUntil(
      const std::function<bool(const std::string&)>& last,
      int deadline_ms = 10000);
  // Closes the child's standard input, which it sees as end of file.
  void CloseInput();

  // Waits for the child to end; its exit status, or nothing on timeout or
  // when it was ended by a signal.
  std::optional<int> WaitForExit(int deadline_ms = 10000);
  void Signal(int signal_number);

  const std::vector<std::string>& OutLines() const { return out_lines_; }
  // Everything written to standard error so far.
  const std::string& Err() const { return err_; }

 private:
  // Takes what the pipes hold, waiting at most `timeout_ms` for something.
  void Pump(int timeout_ms);

  pid_t pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_partial_;
  std::vector<std::string> out_lines_;
  std::string err_;
  bool exited_ = false;
};

}  // namespace velta::testing

#endif  // VELTA_TESTS_CHILD_PROCESS_H_
