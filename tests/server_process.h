#ifndef VELTA_TESTS_SERVER_PROCESS_H_
#define VELTA_TESTS_SERVER_PROCESS_H_

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velta::testing {

// A child process with its standard output and error captured, started in
// folder `cwd`. The destructor kills a child that is still running.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv,
               const std::filesystem::path& cwd);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits until a line of standard output equals `line` or ends with it.
  bool WaitForLine(const std::string& line, int deadline_ms = 10000);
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
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_partial_;
  std::vector<std::string> out_lines_;
  std::string err_;
  bool exited_ = false;
};

}  // namespace velta::testing

#endif  // VELTA_TESTS_SERVER_PROCESS_H_
