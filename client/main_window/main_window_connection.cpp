// The main window's side of the server connection: the session's timers and
// what the window shows and allows while it is not connected.
#include <QAction>
#include <QTimer>

#include "client/main_window/main_window.h"
#include "client/common/main_window_texts.h"

namespace velta {

void TForm1::BindSession() {
  session_.Later = [this](int delay_ms, std::function<void()> work) {
    QTimer::singleShot(delay_ms, this, [this, work] { Guard(work); });
  };
  logic_.OnServerChanged = [this] { session_.Restart(); };
}

void TForm1::RetryConnectionNow() {
  Guard([this] { session_.RetryNow(); });
}

void TForm1::AddChangingAction(QAction* action) {
  changing_actions_.push_back(action);
  SetConnected(connected_);
}

void TForm1::SetReadOnly(const std::string& reason) {
  read_only_ = reason;
  SetConnected(connected_);
}

void TForm1::SetConnected(bool connected) {
  connected_ = connected;
  QString title = QString::fromUtf8(kMainWindowCaption);
  if (!connected) title += QString::fromUtf8(kNotConnectedCaptionSuffix);
  setWindowTitle(title);
  const QString reason =
      !connected ? QString::fromUtf8(kNotConnectedReason)
                 : QString::fromStdString(read_only_);
  for (QAction* action : changing_actions_) {
    // The modify commands also wait for their dialog to exist.
    const bool ready = (action != modify_action_ && action != modify_button_) ||
                       bool(open_modify_dialog_);
    action->setEnabled(Writable() && ready);
    action->setStatusTip(reason);
    if (action == modify_button_) {
      action->setToolTip(Writable() ? QStringLiteral("予定を修正する") : reason);
    }
  }
}

}  // namespace velta
