/*
 * Main window of the schedule server: a port box, start/stop and send buttons, a client list and a
 * notice field whose actions go to the server object through RunGuarded. The server reports back
 * through callbacks set in BindServer, which fill the list, the status bar and the tray hint, and
 * the destructor clears them again. The constructor builds the widgets, binds the callbacks, sets
 * up the tray and then starts listening at once. A timer hides or minimises the window once after
 * start; closing the window or a server error ends the run through End, which passes a status to
 * OnEnded at most once.
 */
#include "server/server_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>
#include <iostream>

#include "desktop/qt_tray_shell.h"
#include "desktop/run_guarded.h"
#include "desktop/tray_show_command.h"
#include "desktop/window_hiding.h"
#include "server/server_texts.h"

namespace velta {

namespace {

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

// A null shell falls back to the desktop QtTrayShell; a shell that is passed in is used as it is.
std::unique_ptr<TrayShell> ShellOrDesktop(std::unique_ptr<TrayShell> shell) {
  if (shell) return shell;
  return std::make_unique<QtTrayShell>();
}

}  // namespace

QIcon ServerIcon() {
  // A calendar leaf with a broadcast mark: the window and the tray share it.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x30, 0x40, 0x60), 1.5));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(3.5, 5.5, 25, 23), 3, 3);
  p.setBrush(QColor(0x2a, 0x6f, 0xc9));
  p.drawRect(QRectF(3.5, 5.5, 25, 7));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xd0, 0x30, 0x30));
  // Three red dots at x = 10, 16 and 22 on row 20, then smaller dark dots below them on row 25.
  for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(10 + 6 * i, 20), 2, 2);
  p.setBrush(QColor(0x30, 0x40, 0x60));
  for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(10 + 6 * i, 25), 1.5, 1.5);
  p.end();
  return QIcon(pixmap);
}

TForm1::TForm1(EventLoop& loop, PlatformUi& ui,
               const std::string& port_argument,
               const std::string& caption_prefix, const ServerState& state,
               std::unique_ptr<TrayShell> tray_shell, QWidget* parent)
    : QMainWindow(parent),
      ui_(ui),
      server_(loop, port_argument, caption_prefix),
      tray_(ShellOrDesktop(std::move(tray_shell))) {
  server_.SetState(state);
  // BuildLayout must come before BindServer and StartListening, because the callbacks and
  // SyncControls use client_list_, status_label_ and the buttons.
  BuildLayout();
  BindServer();
  setWindowIcon(ServerIcon());

  // The timer repeats every kHideAfterMs, but HideTimerElapsed stops it on its first tick.
  hide_timer_ = new QTimer(this);
  hide_timer_->setInterval(kHideAfterMs);
  connect(hide_timer_, &QTimer::timeout, this, &TForm1::HideTimerElapsed);
  hide_timer_->start();

  auto* tray_menu = new QMenu(this);
  tray_.SetRBtnPopupMenu(tray_menu);
  AddTrayShowCommand(tray_, tray_menu, [this] { ShowAndRaise(this); });
  RunGuarded(ui_, this, [this] {
    tray_.SetIcon(ServerIcon());
    tray_.Loaded(this);
  });

  // The creation step: listen at once.
  StartListening();
}

TForm1::~TForm1() {
  // The server's callbacks point at widgets that are about to go.
  server_.OnStatusChange = nullptr;
  server_.OnRowAdded = nullptr;
  server_.OnRowRemoved = nullptr;
  server_.OnFileError = nullptr;
  server_.OnWarning = nullptr;
  server_.OnServerError = nullptr;
}

void TForm1::BuildLayout() {
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);

  auto* port_row = new QHBoxLayout;
  port_row->addWidget(new QLabel("Port No.", central));
  // The box starts at the default port; SyncControls overwrites it with server_.PortText() once
  // that is non-empty.
  port_box_ = new QLineEdit(kDefaultServerPort, central);
  port_box_->setFixedWidth(80);
  port_row->addWidget(port_box_);
  port_row->addStretch(1);
  port_row->addWidget(new QLabel(kServerVersionText, central));
  column->addLayout(port_row);

  auto* buttons = new QHBoxLayout;
  start_button_ = new QPushButton("待機状態", central);
  stop_button_ = new QPushButton("待機終了", central);
  send_selected_button_ = new QPushButton("選択送信", central);
  send_all_button_ = new QPushButton("全送信", central);
  // Stop starts disabled; after each start or stop, SyncControls sets Start, Stop and the port box
  // from Listening().
  stop_button_->setEnabled(false);
  for (QPushButton* b :
       {start_button_, stop_button_, send_selected_button_, send_all_button_}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  column->addLayout(buttons);

  client_list_ = new QListWidget(central);
  client_list_->setSelectionMode(QAbstractItemView::SingleSelection);
  column->addWidget(client_list_, 1);

  column->addWidget(new QLabel("<送信メッセージ>", central));
  notice_edit_ = new QLineEdit(central);
  QFont larger = notice_edit_->font();
  // The notice field uses 1.4 times the default size, e.g. 9 pt becomes 12.6 pt.
  larger.setPointSizeF(larger.pointSizeF() * 1.4);
  notice_edit_->setFont(larger);
  column->addWidget(notice_edit_);
  setCentralWidget(central);

  status_label_ = new QLabel(statusBar());
  statusBar()->addWidget(status_label_, 1);
  statusBar()->setSizeGripEnabled(false);

  connect(start_button_, &QPushButton::clicked, this, &TForm1::StartListening);
  connect(stop_button_, &QPushButton::clicked, this, &TForm1::StopListening);
  connect(send_selected_button_, &QPushButton::clicked, this,
          &TForm1::SendSelected);
  connect(send_all_button_, &QPushButton::clicked, this, &TForm1::SendAll);

  // The title uses an empty prefix until SyncControls replaces it with a non-empty
  // server_.Caption().
  setWindowTitle(Q(ServerCaption("")));
  resize(380, 340);
}

void TForm1::BindServer() {
  server_.OnStatusChange = [this](const std::string& s) { StatusChanged(s); };
  server_.OnRowAdded = [this](const std::string& address) {
    client_list_->addItem(Q(address));
  };
  server_.OnRowRemoved = [this](int index) {
    // takeItem removes the row and hands over the item, which delete then frees; an index out of
    // range makes takeItem return null, and deleting null does nothing.
    delete client_list_->takeItem(index);
  };
  server_.OnFileError = [this](const std::string& message) {
    ui_.Error(this, Q(message));
  };
  // Warnings go only to stderr and show no dialog.
  server_.OnWarning = [](const std::string& message) {
    std::cerr << "veltsrv: " << message << std::endl;
  };
  server_.OnServerError = [this](const std::string& detail) {
    // Once End has run, later errors show no further dialog and do not change the exit status.
    if (ended_) return;
    std::cerr << "veltsrv: " << kServerErrorText << ": " << detail << std::endl;
    ui_.Error(this, Q(kServerErrorText));
    // Status 1 marks an end by error, where closing the window gives 0.
    End(1);
  };
}

void TForm1::StartListening() {
  RunGuarded(ui_, this, [this] { server_.StartListening(); });
  SyncControls();
}

void TForm1::StopListening() {
  RunGuarded(ui_, this, [this] { server_.StopListening(); });
  SyncControls();
}

void TForm1::SendSelected() {
  const std::string text = notice_edit_->text().toStdString();
  // -1 stands for no selection; the selection is checked first because currentRow can name a row
  // even when nothing is selected.
  const int row =
      client_list_->selectedItems().isEmpty() ? -1 : client_list_->currentRow();
  RunGuarded(ui_, this, [&] { server_.SendNoticeToRow(row, text); });
}

void TForm1::SendAll() {
  const std::string text = notice_edit_->text().toStdString();
  RunGuarded(ui_, this, [&] { server_.SendNoticeToAll(text); });
}

void TForm1::StatusChanged(const std::string& status) {
  status_label_->setText(Q(status));
  // Qt reports no mouse moves over the icon, so the hint follows the status.
  RunGuarded(ui_, this,
             [&] { tray_.SetHint(windowTitle() + " " + Q(status)); });
}

void TForm1::SyncControls() {
  const bool listening = server_.Listening();
  // Caption and port text replace what the window shows only when non-empty, so until then the
  // initial title and port stay.
  if (!server_.Caption().empty()) setWindowTitle(Q(server_.Caption()));
  if (!server_.PortText().empty()) port_box_->setText(Q(server_.PortText()));
  start_button_->setEnabled(!listening);
  port_box_->setEnabled(!listening);
  stop_button_->setEnabled(listening);
  // The tray hint is the window title followed by the server's current status, as in
  // StatusChanged.
  RunGuarded(ui_, this,
             [&] { tray_.SetHint(windowTitle() + " " + Q(server_.Status())); });
}

void TForm1::HideTimerElapsed() {
  // hidden_once_ allows only one automatic hide; afterwards the user alone decides when the window
  // is shown.
  if (hidden_once_) return;
  hidden_once_ = true;
  hide_timer_->stop();  // later ticks would do nothing
  HideOrMinimize(this);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  // The port box, the list, the notice field and the buttons leave Escape
  // to the window.
  if (event->key() == Qt::Key_Escape) {
    HideOrMinimize(this);
    return;
  }
  // Every other key gets the normal QMainWindow handling.
  QMainWindow::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  event->accept();
  // The close is accepted and End(0) reports a normal end; what happens next is left to OnEnded.
  End(0);
}

void TForm1::changeEvent(QEvent* event) {
  // The base class handles the event first, so isMinimized() already reflects the new state.
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() &&
      QSystemTrayIcon::isSystemTrayAvailable()) {
    // A minimised window goes behind the tray icon; hiding from inside the
    // state change itself confuses some window managers.
    QTimer::singleShot(0, this, [this] {
      // Checked again because the window may have been restored before the zero-delay timer fires.
      if (isMinimized()) hide();
    });
  }
}

void TForm1::End(int status) {
  // Only the first call counts: a close after a server error keeps status 1, and OnEnded fires
  // once.
  if (ended_) return;
  ended_ = true;
  exit_status_ = status;
  if (OnEnded) OnEnded(status);
}

}  // namespace velta
