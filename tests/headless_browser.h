#ifndef VELTA_TESTS_HEADLESS_BROWSER_H_
#define VELTA_TESTS_HEADLESS_BROWSER_H_

#include <sys/types.h>

#include <optional>
#include <string>

namespace velta::testing {

// Debian's chromium, headless, driven through its DevTools pipe: one page
// that the test navigates and asks questions of in JavaScript.
class HeadlessBrowser {
 public:
  // The browser program, or empty when none is installed.
  static std::string Program();

  HeadlessBrowser(int width, int height);
  ~HeadlessBrowser();
  HeadlessBrowser(const HeadlessBrowser&) = delete;
  HeadlessBrowser& operator=(const HeadlessBrowser&) = delete;

  // Opens `url` in a new page; false when the browser did not answer.
  bool Open(const std::string& url);
  // Evaluates `expression` in the page; true when it gives true.
  bool Holds(const std::string& expression);
  // Steps until `expression` holds or the deadline passes.
  bool WaitUntil(const std::string& expression, int deadline_ms = 30000);
  // The value of `expression` as a string (String(value)), or nothing when
  // it threw or the browser did not answer.
  std::optional<std::string> Text(const std::string& expression);

  // Lays the open page out as a device of `width` x `height` CSS pixels
  // (Emulation.setDeviceMetricsOverride; `mobile` for a phone's viewport);
  // holds for the page until the next Open.
  bool Emulate(int width, int height, bool mobile);
  // Loads `url` in the open page (keeping its emulation) and waits until
  // it is there and complete.
  bool Navigate(const std::string& url);
  // Writes the whole page (beyond the viewport) as a PNG file.
  bool Screenshot(const std::string& png_path);

 private:
  // Sends one command and returns the text of its answer, or nothing when
  // none came within `timeout_ms`.
  std::optional<std::string> Call(const std::string& method,
                                  const std::string& params,
                                  bool in_session = true,
                                  int timeout_ms = 20000);
  // Holds, waiting at most `timeout_ms` for the answer: one sent while the
  // page moves to the next may never be answered.
  bool HoldsWithin(const std::string& expression, int timeout_ms);

  pid_t pid_ = -1;
  int to_browser_ = -1;
  int from_browser_ = -1;
  int next_id_ = 1;
  std::string buffer_;
  std::string session_;
  std::string profile_;
  int width_, height_;
};

}  // namespace velta::testing

#endif  // VELTA_TESTS_HEADLESS_BROWSER_H_
