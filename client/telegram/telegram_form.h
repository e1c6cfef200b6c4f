#ifndef VELTA_CLIENT_TELEGRAM_TELEGRAM_FORM_H_
#define VELTA_CLIENT_TELEGRAM_TELEGRAM_FORM_H_

#include <QDialog>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "client/settings/client_settings.h"
#include "client/telegram/telegram_contacts.h"
#include "client/telegram/telegram_inbox.h"
#include "client/telegram/telegram_listener.h"
#include "client/telegram/telegram_sender.h"
#include "desktop/platform_ui.h"
#include "net/event_loop.h"
#include "schedule/file_system.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velta {

// Overrides of the telegram window for tests; the program takes the
// defaults.
struct TelegramFormOptions {
  std::string listen_port = kTelegramPort;
  std::string send_port = kTelegramPort;
  std::function<TimeOfDay()> clock;        // local time when empty
  std::function<std::string()> host_name;  // system host name when empty
  int max_open_boxes = TelegramInbox::kDefaultMaxOpenBoxes;
};

// "電報フォーム": the telegram window and, for the whole run, the listener
// that receives telegrams.
//
// Wiring by the main window, which creates it once at program start:
//
//   telegrams_ = new TForm8(settings_, folder_, qt_loop_, ui_,
//                           [this](const QString& t) { SetStatus1(t); },
//                           this);
//   // menu "電報(&T)" → "発信(&T)":  telegrams_->exec();
//
// - The constructor starts listening on port "9821". Received telegrams go
//   to the history (ComboBox5), to `set_status` (the first field of the main
//   window's status bar) and into information boxes (at most a few open at
//   once), whether or not this window is open. When the port cannot be
//   opened, `set_status` gets a Japanese note saying so and no telegram is
//   received; ListenerError() keeps the note.
// - Each time the window is shown it reloads the pick lists from "user.dat"
//   and "addr.dat" of `folder` and fills the own name and address from
//   `settings` (usename, useaddr), read at that moment.
// - "送信" or Enter sends the message to the address in ComboBox4;
//   "終了", Escape or the close box clear the message and close the window.
//
// `settings`, `loop`, `ui` and `file_system` must outlive the window; `loop`
// is the one the program's sockets run on (QtEventLoop).
class TForm8 : public QDialog {
 public:
  using Options = TelegramFormOptions;

  TForm8(TClientSettings& settings, std::filesystem::path folder,
         EventLoop& loop, PlatformUi& ui,
         std::function<void(const QString&)> set_status,
         QWidget* parent = nullptr, Options options = {},
         FileSystem& file_system = FileSystem::Default());
  ~TForm8() override;

  // "送信": sends the message; on success clears it, on failure says so and
  // keeps it for another try.
  void Send();
  // "終了", Escape and the close box: clears the message and the status
  // line and closes. The listener keeps running.
  void reject() override;

  TelegramListener& Listener() { return listener_; }
  const TelegramInbox& Inbox() const { return inbox_; }
  // Why telegrams cannot be received; empty while listening.
  const QString& ListenerError() const { return listener_error_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Creates the controls, their layout, tab order and pairing.
  void BuildWindow();
  void LoadPickLists();
  // Makes `partner` follow `box` after the user chose or typed in `box`.
  void Pair(QComboBox* box, QComboBox* partner, std::optional<int> chosen);
  void ShowHistory();
  void ShowTelegramBox(const std::string& utf8);

  TClientSettings& settings_;
  std::filesystem::path folder_;
  PlatformUi& ui_;
  FileSystem& file_system_;
  std::function<void(const QString&)> set_status_;
  TelegramContacts contacts_;
  TelegramListener listener_;
  TelegramSender sender_;
  TelegramInbox inbox_;
  QString listener_error_;

  QComboBox* own_name_;         // ComboBox1
  QComboBox* own_address_;      // ComboBox2
  QComboBox* peer_name_;        // ComboBox3
  QComboBox* peer_address_;     // ComboBox4
  QComboBox* history_;          // ComboBox5
  QLineEdit* message_;          // Edit2
  QPushButton* send_button_;    // Button1
  QPushButton* finish_button_;  // Button2
  QLabel* status_line_;         // hidden
  // Set while the window itself changes box texts, which the pairing of
  // boxes must not follow.
  bool filling_ = false;
};

}  // namespace velta

#endif  // VELTA_CLIENT_TELEGRAM_TELEGRAM_FORM_H_
