/*
 * Runs velta_test_client as a child with its own settings file and XDG folders, and pairs each
 * command written to its input with the answer lines read back. Commands queue in sent_, so
 * answers are matched to commands oldest first.
 */
#include "tests/test_client_process.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>

namespace velta::testing {

bool IsAnswer(const std::string& line) {
  return line == "ok" || line.starts_with("error ");
}

TestClientProcess::TestClientProcess(const std::filesystem::path& shared,
                                     const std::string& port,
                                     const std::string& name,
                                     const Options& options) {
  // The settings go to PelmotApp/velta.ini under the private XDG_CONFIG_HOME, naming the server
  // address, `port` and the user `name`.
  std::filesystem::create_directories(config_.path() / "PelmotApp");
  std::ofstream ini(config_.path() / "PelmotApp" / "velta.ini");
  ini << "[svrname]\nsvrname=127.0.0.1\n\n[svrport]\nsvrport=" << port
      << "\n\n[usename]\nusename=" << name << "\n";
  if (options.own_address) ini << "\n[useaddr]\nuseaddr=127.0.0.1\n";
  ini.close();
  ::chmod(runtime_.path().c_str(), 0700);
  std::vector<std::string> arguments{VELTA_TEST_CLIENT_PATH, "--dir",
                                     shared.string()};
  arguments.insert(arguments.end(), options.arguments.begin(),
                   options.arguments.end());
  process_ = std::make_unique<ChildProcess>(
      arguments, shared,
      ChildProcess::Environment{{"XDG_CONFIG_HOME", config_.path().string()},
                                {"XDG_RUNTIME_DIR", runtime_.path().string()},
                                {"QT_QPA_PLATFORM", "offscreen"}});
}

void TestClientProcess::Send(const std::string& command) {
  sent_.push_back(command);
  // A failed write marks input closed, so later answers report that at once instead of waiting out
  // the timeout.
  if (!process_->WriteLine(command)) input_closed_ = true;
}

std::vector<std::string> TestClientProcess::Answer(int timeout_ms) {
  // The oldest command is dropped even when no answer comes, keeping later answers paired with
  // later commands.
  if (!sent_.empty()) sent_.erase(sent_.begin());
  if (input_closed_) return {"no answer (input closed): " + process_->Err()};
  std::optional<std::vector<std::string>> lines =
      process_->LinesUntil(IsAnswer, timeout_ms);
  if (!lines) return {"no answer: " + process_->Err()};
  return *lines;
}

::testing::AssertionResult TestClientProcess::Answered(int timeout_ms) {
  // Read before Answer removes it, to name the command in a failure; "?" when nothing was sent.
  const std::string command = sent_.empty() ? "?" : sent_.front();
  const std::vector<std::string> answer = Answer(timeout_ms);
  if (answer.back() == "ok") return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << command << ": " << ::testing::PrintToString(answer);
}

}  // namespace velta::testing
