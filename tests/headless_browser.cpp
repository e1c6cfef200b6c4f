#include "tests/headless_browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace velta::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The value of `"key":"..."` in a JSON text, without unescaping.
std::string JsonString(const std::string& text, const std::string& key) {
  const std::string open = "\"" + key + "\":\"";
  const std::size_t at = text.find(open);
  if (at == std::string::npos) return "";
  const std::size_t start = at + open.size();
  return text.substr(start, text.find('"', start) - start);
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string HeadlessBrowser::Program() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

HeadlessBrowser::HeadlessBrowser(int width, int height)
    : width_(width), height_(height) {
  char profile[] = "/tmp/velta-browser-XXXXXX";
  if (::mkdtemp(profile) == nullptr) return;
  profile_ = profile;
  int to[2], from[2];
  if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0) return;
  const std::string program = Program();
  const std::vector<std::string> args = {
      program,
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--remote-debugging-pipe",
      "--user-data-dir=" + profile_,
      "--window-size=" + std::to_string(width) + "," + std::to_string(height),
      "about:blank"};
  pid_ = ::fork();
  if (pid_ == 0) {
    // The DevTools pipe is descriptors 3 (commands) and 4 (answers).
    // Moved out of the way first, as the pipe may already sit on 3 or 4;
    // dup2 clears close-on-exec on the copies.
    const int commands = ::fcntl(to[0], F_DUPFD_CLOEXEC, 10);
    const int answers = ::fcntl(from[1], F_DUPFD_CLOEXEC, 10);
    ::dup2(commands, 3);
    ::dup2(answers, 4);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(to[0]);
  ::close(from[1]);
  to_browser_ = to[1];
  from_browser_ = from[0];
}

HeadlessBrowser::~HeadlessBrowser() {
  if (to_browser_ >= 0) ::close(to_browser_);
  if (from_browser_ >= 0) ::close(from_browser_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto end = Clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > end) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  if (!profile_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(profile_, ignored);
  }
}

std::optional<std::string> HeadlessBrowser::Call(const std::string& method,
                                                 const std::string& params,
                                                 bool in_session) {
  if (to_browser_ < 0) return std::nullopt;
  const int id = next_id_++;
  std::string message = "{\"id\":" + std::to_string(id);
  if (in_session && !session_.empty()) {
    message += ",\"sessionId\":\"" + session_ + "\"";
  }
  message += ",\"method\":\"" + method + "\",\"params\":" + params + "}";
  message.push_back('\0');
  if (::write(to_browser_, message.data(), message.size()) !=
      static_cast<ssize_t>(message.size())) {
    return std::nullopt;
  }
  const std::string want = "{\"id\":" + std::to_string(id) + ",";
  const auto end = Clock::now() + std::chrono::seconds(20);
  for (;;) {
    // Answers and events are separated by NUL bytes.
    std::size_t nul;
    while ((nul = buffer_.find('\0')) != std::string::npos) {
      std::string one = buffer_.substr(0, nul);
      buffer_.erase(0, nul + 1);
      if (one.starts_with(want)) return one;
    }
    if (Clock::now() > end) return std::nullopt;
    pollfd p{from_browser_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char chunk[65536];
    const ssize_t n = ::read(from_browser_, chunk, sizeof chunk);
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool HeadlessBrowser::Open(const std::string& url) {
  const auto target =
      Call("Target.createTarget", "{\"url\":" + Quoted(url) + "}", false);
  if (!target) return false;
  const auto attached =
      Call("Target.attachToTarget",
           "{\"targetId\":\"" + JsonString(*target, "targetId") +
               "\",\"flatten\":true}",
           false);
  if (!attached) return false;
  session_ = JsonString(*attached, "sessionId");
  return !session_.empty() && WaitUntil("location.href === " + Quoted(url) +
                                        " && document.readyState === "
                                        "'complete'");
}

bool HeadlessBrowser::Holds(const std::string& expression) {
  const auto answer =
      Call("Runtime.evaluate",
           "{\"expression\":" + Quoted("!!(" + expression + ")") +
               ",\"returnByValue\":true}");
  return answer && answer->find("\"value\":true") != std::string::npos;
}

bool HeadlessBrowser::WaitUntil(const std::string& expression,
                                int deadline_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(deadline_ms);
  while (!Holds(expression)) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace velta::testing
