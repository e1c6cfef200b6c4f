#ifndef VELTA_CLIENT_COMMON_MAIN_WINDOW_SHELL_H_
#define VELTA_CLIENT_COMMON_MAIN_WINDOW_SHELL_H_

#include <cstdint>
#include <string>

namespace velta {

// The kind of a message box the main window's logic shows.
enum class ShellMessage {
  kPlain,        // no icon, OK
  kInformation,  // information icon, OK
  kWarning,      // warning icon, OK
  kQuestionOk,   // question icon, OK only
  kError,        // error icon, OK
};

// What the main window's logic asks of the window around it: the toolbar
// boxes, the status bar, message boxes, the settings dialog and closing.
// Texts are UTF-8. The program implements it on TForm1, tests with a
// recording fake.
class MainWindowShell {
 public:
  virtual ~MainWindowShell() = default;

  // The year box (1974 to 2090) and the month box (1 to 12).
  virtual void SetYearBox(int32_t year) = 0;
  virtual void SetMonthBox(int month) = 0;
  // The boxes' texts as typed; JUMP reads them.
  virtual std::string YearBoxText() const = 0;
  virtual std::string MonthBoxText() const = 0;

  // Status field 0 (connection and notices) and 1 (rokuyo).
  virtual void SetStatusText(int field, const std::string& text) = 0;
  virtual void SetStatusWidth(int width) = 0;
  // The window's outer width in pixels.
  virtual int WindowWidth() const = 0;

  virtual void FocusMonthView() = 0;

  // A modal message box; returns when it is closed.
  virtual void ShowMessage(ShellMessage kind, const std::string& text) = 0;

  // The settings dialog "環境設定": its caption, and showing it modally.
  virtual void SetSettingsCaption(const std::string& caption) = 0;
  virtual void ShowSettingsDialog() = 0;

  // Whether the client is logged in to the server. While it is not, the
  // commands that change shared files are off and say why; the views stay
  // readable.
  virtual void SetConnected(bool connected) = 0;
  // Whether the client may change the list at all: with a `reason`
  // (Japanese), the commands that change shared files are off and say it,
  // as while not connected; empty, they follow the connection again.
  virtual void SetReadOnly(const std::string& reason) = 0;

  // Closes the main window, which ends the program. The close itself waits
  // until the running handler has returned and no modal box is open, so a
  // handler may still show boxes after calling it; WindowClosing() is true
  // from the call on, and handlers that would start new work do nothing.
  virtual void CloseWindow() = 0;
  virtual bool WindowClosing() const = 0;
};

}  // namespace velta

#endif  // VELTA_CLIENT_COMMON_MAIN_WINDOW_SHELL_H_
