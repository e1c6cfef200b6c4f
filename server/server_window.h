#ifndef VELTA_SERVER_SERVER_WINDOW_H_
#define VELTA_SERVER_SERVER_WINDOW_H_

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "desktop/platform_ui.h"
#include "desktop/tray_icon.h"
#include "net/event_loop.h"
#include "server/schedule_server.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;

namespace velta {

// The server's window: port box, the four buttons, the client rows, the
// notice field and the status, over a ScheduleServer that it starts
// listening when it is created. It hides itself behind its tray icon 2000 ms
// after start, on Escape and when minimised (or stays minimised where there
// is no tray).
//
// The program ends through OnEnded: with 0 when the window is closed, with 1
// after "サーバーエラーです" (the listener failed). An owner that creates
// the window checks Ended() first, because the listener may already have
// failed inside the constructor.
class TForm1 : public QMainWindow {
 public:
  // `loop` must run on the Qt event loop and outlive the window. A null
  // `tray_shell` puts the icon in the desktop's tray.
  TForm1(EventLoop& loop, PlatformUi& ui, const std::string& port_argument,
         const std::string& caption_prefix, const ServerState& state,
         std::unique_ptr<TrayShell> tray_shell = nullptr,
         QWidget* parent = nullptr);
  TForm1(EventLoop& loop, PlatformUi& ui, const std::string& port_argument,
         const std::string& caption_prefix,
         std::unique_ptr<TrayShell> tray_shell = nullptr,
         QWidget* parent = nullptr)
      : TForm1(loop, ui, port_argument, caption_prefix, ServerState{},
               std::move(tray_shell), parent) {}
  ~TForm1() override;

  ScheduleServer& Server() { return server_; }
  TIconTray& Tray() { return tray_; }

  std::function<void(int status)> OnEnded;
  bool Ended() const { return ended_; }
  int ExitStatus() const { return exit_status_; }

  QLineEdit* PortBox() const { return port_box_; }
  QPushButton* StartButton() const { return start_button_; }
  QPushButton* StopButton() const { return stop_button_; }
  QPushButton* SendSelectedButton() const { return send_selected_button_; }
  QPushButton* SendAllButton() const { return send_all_button_; }
  QListWidget* ClientList() const { return client_list_; }
  QLineEdit* NoticeEdit() const { return notice_edit_; }
  QLabel* StatusLabel() const { return status_label_; }

  static constexpr int kHideAfterMs = 2000;
  // The tick of the 2000 ms timer: hides the window the first time.
  void HideTimerElapsed();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildLayout();
  void BindServer();
  void StartListening();
  void StopListening();
  void SendSelected();
  void SendAll();
  void StatusChanged(const std::string& status);
  void SyncControls();
  void End(int status);

  PlatformUi& ui_;
  ScheduleServer server_;
  TIconTray tray_;
  QLineEdit* port_box_ = nullptr;
  QPushButton* start_button_ = nullptr;
  QPushButton* stop_button_ = nullptr;
  QPushButton* send_selected_button_ = nullptr;
  QPushButton* send_all_button_ = nullptr;
  QListWidget* client_list_ = nullptr;
  QLineEdit* notice_edit_ = nullptr;
  QLabel* status_label_ = nullptr;
  QTimer* hide_timer_ = nullptr;
  bool hidden_once_ = false;  // the timer has hidden the window
  bool ended_ = false;
  int exit_status_ = 0;
};

// The picture of the server's tray icon and window.
QIcon ServerIcon();

}  // namespace velta

#endif  // VELTA_SERVER_SERVER_WINDOW_H_
