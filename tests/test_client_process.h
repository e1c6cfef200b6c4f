#ifndef VELTA_TESTS_TEST_CLIENT_PROCESS_H_
#define VELTA_TESTS_TEST_CLIENT_PROCESS_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "schedule/test_support.h"
#include "tests/child_process.h"

namespace velta::testing {

// Whether a line of velta_test_client ends the answer to a command.
bool IsAnswer(const std::string& line);

// One velta_test_client program on a shared folder, with settings of its
// own (member `name`, the server at 127.0.0.1 on `port`) and a runtime
// folder of its own. Commands can be sent to several clients before any
// answer is read, so that they run at the same time.
class TestClientProcess {
 public:
  struct Options {
    // Whether the settings name this machine's address (127.0.0.1).
    bool own_address = true;
    // More arguments of the program ("--telegram-port", "7001").
    std::vector<std::string> arguments;
  };

  TestClientProcess(const std::filesystem::path& shared,
                    const std::string& port, const std::string& name)
      : TestClientProcess(shared, port, name, Options()) {}
  TestClientProcess(const std::filesystem::path& shared,
                    const std::string& port, const std::string& name,
                    const Options& options);

  // Sends `command` without waiting for its answer.
  void Send(const std::string& command);
  // The answer to the oldest command sent and not yet answered: its lines,
  // the last one "ok" or "error …", or a single "no answer …" line when none
  // came within `timeout_ms`.
  std::vector<std::string> Answer(int timeout_ms = 60000);
  ::testing::AssertionResult Answered(int timeout_ms = 60000);

  std::vector<std::string> Ask(const std::string& command) {
    Send(command);
    return Answer();
  }
  // Sends `command`; success when it succeeded.
  ::testing::AssertionResult Do(const std::string& command) {
    Send(command);
    return Answered();
  }
  ChildProcess& Process() { return *process_; }

 private:
  TempFolder config_;
  TempFolder runtime_;
  std::unique_ptr<ChildProcess> process_;
  std::vector<std::string> sent_;
  bool input_closed_ = false;
};

}  // namespace velta::testing

#endif  // VELTA_TESTS_TEST_CLIENT_PROCESS_H_
