/*
 * Starts a headless Chromium child with a new temporary profile and talks to it over the DevTools
 * pipe. Commands go out as NUL-terminated JSON on one pipe, and answers and events come back
 * NUL-separated on the other. Call is the one path for every command: it numbers each command from
 * next_id_ and keeps unread bytes in buffer_. Open creates a page, attaches to it and stores the
 * session id that later in-session calls carry. Until then those calls go without one. The other
 * methods build on Call and read answers by substring search, not a JSON parser. The destructor
 * closes the pipes, stops the child and deletes the profile.
 */
#include "tests/headless_browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace velta::testing {

namespace {

using Clock = std::chrono::steady_clock;

// The value of `"key":"..."` in a JSON text, without unescaping.
std::string JsonString(const std::string& text, const std::string& key) {
  // The pattern only matches a colon with no spaces around it, as in compact JSON; for key "data"
  // it looks for "data":" .
  const std::string open = "\"" + key + "\":\"";
  const std::size_t at = text.find(open);
  if (at == std::string::npos) return "";
  const std::size_t start = at + open.size();
  // The value ends at the next quote; with none, find gives npos and substr takes the rest of the
  // text.
  return text.substr(start, text.find('"', start) - start);
}

// Escapes only quotes and backslashes, e.g. a"b becomes "a\"b"; used for URLs and JavaScript
// placed into command params.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The JSON string value that starts at `text[at]` (just after its opening
// quote), unescaped; UTF-16 escapes become UTF-8.
std::string JsonUnescaped(const std::string& text, std::size_t at) {
  std::string out;
  // Encodes a code point as one to four UTF-8 bytes, chosen by range.
  const auto append_utf8 = [&out](unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xc0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xe0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (code & 0x3f));
    }
  };
  // std::stoul throws when the four characters begin with no hex digit.
  const auto hex4 = [&text](std::size_t from) {
    return static_cast<unsigned>(std::stoul(text.substr(from, 4), nullptr, 16));
  };
  // Stops at the first unescaped quote, which closes the string, or at the end of the text.
  for (std::size_t i = at; i < text.size() && text[i] != '"'; ++i) {
    // A backslash that is the last character is copied unchanged.
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u': {
        // Fewer than four digits left: returns what was decoded so far.
        if (i + 4 >= text.size()) return out;
        unsigned code = hex4(i + 1);
        // i now sits on the last hex digit, and the loop's ++i moves past it.
        i += 4;
        if (code >= 0xd800 && code < 0xdc00 && i + 6 < text.size() &&
            text[i + 1] == '\\' && text[i + 2] == 'u') {
          const unsigned low = hex4(i + 3);
          code = 0x10000 + ((code - 0xd800) << 10) + (low - 0xdc00);
          // Skips the backslash, the u and the four digits of the low half.
          i += 6;
        }
        append_utf8(code);
        break;
      }
      default: out += c;  // the quote, the backslash, the slash
    }
  }
  return out;
}

std::string Base64Decoded(const std::string& text) {
  std::string out;
  // Each character adds 6 bits, and a byte is emitted once 8 are pending. "TWE=" gives 19, 22 and
  // 4, then the bytes 'M' and 'a'. Bits shifted past the top of bits are lost, but only the low
  // bits are ever read.
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+') value = 62;
    else if (c == '/') value = 63;
    else continue;  // padding, escapes
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xff);
    }
  }
  return out;
}

}  // namespace

// Returns the first executable of two fixed paths.
std::string HeadlessBrowser::Program() {
  for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
    if (::access(path, X_OK) == 0) return path;
  }
  return "";
}

HeadlessBrowser::HeadlessBrowser(int width, int height)
    : width_(width), height_(height) {
  char profile[] = "/tmp/velta-browser-XXXXXX";
  // mkdtemp fills in the X's in place; profile_ is set only when it succeeds, so the destructor
  // removes only a folder made here.
  if (::mkdtemp(profile) == nullptr) return;
  profile_ = profile;
  int to[2], from[2];
  // On failure the descriptors stay -1, and every Call then returns nothing.
  if (::pipe2(to, O_CLOEXEC) != 0 || ::pipe2(from, O_CLOEXEC) != 0) return;
  // Empty when no browser is installed; execv then fails and the child exits with 127.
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
    // The browser's standard streams go to /dev/null.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // argv points into the strings of args, which live until execv replaces the process.
    std::vector<char*> argv;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(to[0]);
  ::close(from[1]);
  // The child's ends were closed above, so once the browser exits, read in Call returns 0.
  to_browser_ = to[1];
  from_browser_ = from[0];
}

HeadlessBrowser::~HeadlessBrowser() {
  // Closes the pipes, then sends SIGTERM and polls every 20 ms. After 5 s it sends SIGKILL and
  // waits without limit.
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
    // The error_code overload keeps remove_all from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(profile_, ignored);
  }
}

std::optional<std::string> HeadlessBrowser::Call(const std::string& method,
                                                 const std::string& params,
                                                 bool in_session,
                                                 int timeout_ms) {
  if (to_browser_ < 0) return std::nullopt;
  // Ids rise with each command, so an answer is matched to its command by id.
  const int id = next_id_++;
  std::string message = "{\"id\":" + std::to_string(id);
  if (in_session && !session_.empty()) {
    message += ",\"sessionId\":\"" + session_ + "\"";
  }
  message += ",\"method\":\"" + method + "\",\"params\":" + params + "}";
  // The NUL byte ends each message on the pipe.
  message.push_back('\0');
  if (::write(to_browser_, message.data(), message.size()) !=
      static_cast<ssize_t>(message.size())) {
    return std::nullopt;
  }
  // Expects id to be the first key of an answer; the trailing comma keeps id 1 from matching an
  // answer to id 12.
  const std::string want = "{\"id\":" + std::to_string(id) + ",";
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Answers and events are separated by NUL bytes.
    std::size_t nul;
    // Events and late answers to earlier timed-out calls are dropped here.
    while ((nul = buffer_.find('\0')) != std::string::npos) {
      std::string one = buffer_.substr(0, nul);
      buffer_.erase(0, nul + 1);
      if (one.starts_with(want)) return one;
    }
    if (Clock::now() > end) return std::nullopt;
    pollfd p{from_browser_, POLLIN, 0};
    // The 100 ms poll means the deadline is checked at least that often; a poll error also loops.
    if (::poll(&p, 1, 100) <= 0) continue;
    char chunk[65536];
    const ssize_t n = ::read(from_browser_, chunk, sizeof chunk);
    // 0 means the browser closed its end.
    if (n <= 0) return std::nullopt;
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

bool HeadlessBrowser::Open(const std::string& url) {
  // With flatten true, session commands share this pipe and are routed by sessionId.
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
  // Waits until the new page shows the URL and has loaded.
  return !session_.empty() && WaitUntil("location.href === " + Quoted(url) +
                                        " && document.readyState === "
                                        "'complete'");
}

bool HeadlessBrowser::Holds(const std::string& expression) {
  return HoldsWithin(expression, 20000);
}

bool HeadlessBrowser::HoldsWithin(const std::string& expression,
                                  int timeout_ms) {
  const auto answer =
      Call("Runtime.evaluate",
           "{\"expression\":" + Quoted("!!(" + expression + ")") +
               ",\"returnByValue\":true}",
           true, timeout_ms);
  return answer && answer->find("\"value\":true") != std::string::npos;
}

bool HeadlessBrowser::WaitUntil(const std::string& expression,
                                int deadline_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(deadline_ms);
  // Each check waits at most 2 s, so a command lost while the page changes costs 2 s, not 20. The
  // deadline is checked only after a failed check, so a wait can run up to 2 s past it.
  while (!HoldsWithin(expression, 2000)) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

std::optional<std::string> HeadlessBrowser::Text(
    const std::string& expression) {
  const auto answer =
      Call("Runtime.evaluate",
           "{\"expression\":" + Quoted("String(" + expression + ")") +
               ",\"returnByValue\":true}");
  if (!answer || answer->find("\"exceptionDetails\"") != std::string::npos) {
    return std::nullopt;
  }
  const std::string open = "\"type\":\"string\",\"value\":\"";
  const std::size_t at = answer->find(open);
  if (at == std::string::npos) return std::nullopt;
  return JsonUnescaped(*answer, at + open.size());
}

bool HeadlessBrowser::Emulate(int width, int height, bool mobile) {
  const auto answer = Call(
      "Emulation.setDeviceMetricsOverride",
      "{\"width\":" + std::to_string(width) + ",\"height\":" +
          std::to_string(height) + ",\"deviceScaleFactor\":1,\"mobile\":" +
          (mobile ? "true" : "false") + "}");
  // Waits up to 5 s for the layout width to take the override.
  return answer && answer->find("\"error\"") == std::string::npos &&
         WaitUntil("document.documentElement.clientWidth === " +
                       std::to_string(width) + " || innerWidth === " +
                       std::to_string(width),
                   5000);
}

bool HeadlessBrowser::Navigate(const std::string& url) {
  // A mark of the page now open, which the new one does not carry.
  if (!Holds("(window.veltaBrowserOld = 1) === 1")) return false;
  const auto answer = Call("Page.navigate", "{\"url\":" + Quoted(url) + "}");
  // errorText in the answer means the navigation failed.
  if (!answer || answer->find("\"errorText\"") != std::string::npos) {
    return false;
  }
  return WaitUntil("window.veltaBrowserOld === undefined && location.href === " +
                   Quoted(url) + " && document.readyState === 'complete'");
}

bool HeadlessBrowser::Screenshot(const std::string& png_path) {
  // The page's whole height at the width it is laid out in.
  const std::optional<std::string> size = Text(
      "innerWidth + ',' + Math.max(innerHeight, "
      "document.documentElement.scrollHeight)");
  if (!size) return false;
  // "800,2400", for example, gives a clip of 800 by 2400.
  const std::size_t comma = size->find(',');
  const auto answer = Call(
      "Page.captureScreenshot",
      "{\"format\":\"png\",\"captureBeyondViewport\":true,\"clip\":{"
      "\"x\":0,\"y\":0,\"width\":" + size->substr(0, comma) +
          ",\"height\":" + size->substr(comma + 1) + ",\"scale\":1}}");
  if (!answer) return false;
  // JSON may escape slashes as \/; Base64Decoded skips the backslash.
  const std::string data = JsonString(*answer, "data");
  if (data.empty()) return false;
  std::ofstream out(png_path, std::ios::binary | std::ios::trunc);
  out << Base64Decoded(data);
  // True only when the stream is still good after the write.
  return static_cast<bool>(out);
}

}  // namespace velta::testing
