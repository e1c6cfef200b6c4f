/*
 * Builds the telegram dialog and wires it to a listener, a sender and an inbox that share one
 * event loop. The constructor creates the widgets first, then the callbacks that write into them,
 * and opens the listener last. Received telegrams flow from listener_ through TelegramOrigin into
 * inbox_, which feeds the history combo, the status callback and information boxes. Each
 * program-issued show reloads contacts_ into the four pick boxes, and a change in a name or
 * address box moves its partner box through Pair. The filling_ flag marks changes the window makes
 * itself, and the editTextChanged pairing handlers ignore those.
 */
#include "client/telegram/telegram_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "client/settings/settings_dialog.h"
#include "desktop/run_guarded.h"
#include "schedule/cp932.h"
#include "schedule/file_error.h"

namespace velta {
namespace {

// The box is editable so that a recipient missing from the lists can be typed. At most 16 items
// show when the list drops down.
QComboBox* MakePickBox(const char* object_name) {
  auto* box = new QComboBox;
  box->setObjectName(object_name);
  box->setEditable(true);
  // Typed text is a recipient for this send only; it never joins the list.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setMaxVisibleItems(16);
  return box;
}

QPushButton* MakeButton(const QString& caption, const char* object_name) {
  auto* button = new QPushButton(caption);
  button->setObjectName(object_name);
  // Enter sends from every control, the buttons included; no button
  // takes it for itself.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

// Adding the first item to an empty QComboBox makes that item current. The index and edit text are
// therefore reset afterwards, so the box opens with nothing picked.
void Fill(QComboBox* box, const std::vector<std::string>& items) {
  box->clear();
  for (const std::string& item : items) {
    box->addItem(QString::fromStdString(item));
  }
  box->setCurrentIndex(-1);
  box->setEditText(QString());
}

}  // namespace

TForm8::TForm8(TClientSettings& settings, std::filesystem::path folder,
               EventLoop& loop, PlatformUi& ui,
               std::function<void(const QString&)> set_status, QWidget* parent,
               Options options, FileSystem& file_system)
    : QDialog(parent),
      settings_(settings),
      folder_(std::move(folder)),
      ui_(ui),
      file_system_(file_system),
      set_status_(std::move(set_status)),
      listener_(loop, options.listen_port),
      sender_(loop, options.send_port),
      inbox_(loop, options.max_open_boxes) {
  // Runs before any handler is set up, because the handlers below write into status_line_,
  // message_ and history_.
  BuildWindow();

  // An empty option leaves the sender on its own default clock and host name.
  if (options.clock) sender_.SetClock(std::move(options.clock));
  if (options.host_name) sender_.SetHostName(std::move(options.host_name));
  // status_line_ is hidden, so this text shows nowhere on screen; reject() clears it.
  sender_.OnConnected = [this](const std::string& utf8) {
    status_line_->setText(QString::fromStdString(utf8));
  };
  // A telegram that could not be delivered is told when its connection
  // fails; its text comes back into an empty message box.
  sender_.OnFailed = [this](const std::string& text) {
    RunGuarded(ui_, this, [&] {
      // Text the user has typed in the meantime is left as it is.
      if (message_->text().isEmpty()) {
        message_->setText(QString::fromStdString(text));
      }
      ui_.Error(this, QString::fromUtf8(kPeerNotFoundMessage));
    });
  };
  // An answer arrives in CP932 and joins the history as UTF-8. Through OnHistoryChanged, this in
  // turn refreshes the history combo.
  sender_.OnAnswer = [this](const std::string& cp932) {
    inbox_.AddToHistory(DecodeCp932(cp932));
  };

  inbox_.OnHistoryChanged = [this] { ShowHistory(); };
  inbox_.OnStatus = [this](const std::string& utf8) {
    if (set_status_) set_status_(QString::fromStdString(utf8));
  };
  // Both run from the event loop, outside any window handler: nothing may
  // escape them.
  inbox_.ShowBox = [this](const std::string& utf8) {
    RunGuarded(ui_, parentWidget(), [&] { ShowTelegramBox(utf8); });
  };
  // Boxes are parented to the main window because this dialog may be hidden when a telegram
  // arrives.
  listener_.OnTelegram = [this](const std::string& cp932,
                                const std::string& address) {
    RunGuarded(ui_, parentWidget(), [&] {
      // addr.dat as it is now, to tell where the named sender should be.
      TelegramContacts contacts;
      try {
        contacts.Load(folder_, file_system_);
      } catch (const FileError&) {
        // What could be read is compared; the box still shows the address.
      }
      // The raw CP932 goes to the inbox, which decodes it again for the history and the box.
      // TelegramOrigin gets the decoded text, the peer address, both lists and the configured
      // server name.
      inbox_.Receive(cp932, TelegramOrigin(DecodeCp932(cp932), address,
                                           contacts.Names(),
                                           contacts.Addresses(),
                                           settings_.svrname));
    });
  };
  // If opening fails, the listener stays closed for the rest of the run. %1 takes the port string
  // and %2 the listener's LastError(), and the same text stays in listener_error_ for
  // ListenerError().
  if (!listener_.Open()) {
    listener_error_ = QStringLiteral(
                          "電報を受信できません: ポート %1 を開けませんでした "
                          "(エラー %2)")
                          .arg(QString::fromStdString(options.listen_port))
                          .arg(listener_.LastError());
    if (set_status_) set_status_(listener_error_);
  }
}

void TForm8::BuildWindow() {
  setObjectName("Form8");
  setWindowTitle(QStringLiteral("電報フォーム"));

  peer_name_ = MakePickBox("ComboBox3");
  peer_address_ = MakePickBox("ComboBox4");
  own_name_ = MakePickBox("ComboBox1");
  own_address_ = MakePickBox("ComboBox2");
  message_ = new QLineEdit;
  message_->setObjectName("Edit2");
  QFont larger = message_->font();
  larger.setPixelSize(16);
  message_->setFont(larger);
  send_button_ = MakeButton(QStringLiteral("送信"), "Button1");
  finish_button_ = MakeButton(QStringLiteral("終了"), "Button2");
  history_ = new QComboBox;
  history_->setObjectName("ComboBox5");
  // The box takes focus only from a click, so Tab never lands on the history box.
  history_->setFocusPolicy(Qt::ClickFocus);
  history_->setSizeAdjustPolicy(
      QComboBox::AdjustToMinimumContentsLengthWithIcon);
  status_line_ = new QLabel;
  status_line_->setObjectName("StatusLine");
  status_line_->hide();

  auto* peer_label = new QLabel(QStringLiteral("相手の名前"));
  peer_label->setBuddy(peer_name_);
  auto* own_label = new QLabel(QStringLiteral("自分の名前"));
  own_label->setBuddy(own_name_);
  auto* message_label = new QLabel(QStringLiteral("送信内容"));
  message_label->setBuddy(message_);

  auto* grid = new QGridLayout;
  grid->addWidget(peer_label, 0, 0);
  grid->addWidget(peer_name_, 0, 1);
  grid->addWidget(peer_address_, 0, 2);
  grid->addWidget(own_label, 1, 0);
  grid->addWidget(own_name_, 1, 1);
  grid->addWidget(own_address_, 1, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(send_button_);
  buttons->addWidget(finish_button_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addLayout(grid);
  layout->addSpacing(4);
  layout->addWidget(message_label);
  layout->addWidget(message_);
  layout->addLayout(buttons);
  layout->addStretch();
  layout->addWidget(history_);
  layout->addWidget(status_line_);
  setFixedSize(440, 212);

  // The chain runs Button1, Edit2, ComboBox1, Button2, ComboBox2, ComboBox3, ComboBox4, and the
  // form test expects Tab from ComboBox4 to come back to Button1.
  QWidget::setTabOrder(send_button_, message_);
  QWidget::setTabOrder(message_, own_name_);
  QWidget::setTabOrder(own_name_, finish_button_);
  QWidget::setTabOrder(finish_button_, own_address_);
  QWidget::setTabOrder(own_address_, peer_name_);
  QWidget::setTabOrder(peer_name_, peer_address_);

  connect(send_button_, &QPushButton::clicked, this, &TForm8::Send);
  // reject() clears the message before closing.
  connect(finish_button_, &QPushButton::clicked, this, &TForm8::reject);
  // Connects one direction only. Each pair is connected both ways below, so either box can lead.
  auto pair = [this](QComboBox* box, QComboBox* partner) {
    connect(box, &QComboBox::editTextChanged, this,
            [this, box, partner](const QString& text) {
              // Skips changes made by Pair, Fill or ShowHistory. Without this, setting the partner
              // would call Pair back on the first box.
              if (filling_) return;
              const int index = box->currentIndex();
              std::optional<int> chosen;
              // A value counts as chosen only when the edit text equals the current item's text,
              // as after a pick from the list. Typed text leaves the previous index in place. For
              // example, ComboBox3 at 伊藤 with 山田 typed gives no choice, so Pair searches by text
              // and finds position 0.
              if (index >= 0 && box->itemText(index) == text) chosen = index;
              Pair(box, partner, chosen);
            });
  };
  pair(peer_name_, peer_address_);
  pair(peer_address_, peer_name_);
  pair(own_name_, own_address_);
  pair(own_address_, own_name_);
}

TForm8::~TForm8() {
  // The handlers reach widgets that are about to go.
  listener_.OnTelegram = nullptr;
  inbox_.OnHistoryChanged = nullptr;
  inbox_.OnStatus = nullptr;
  inbox_.ShowBox = nullptr;
}

void TForm8::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example when a minimized window is
  // restored. Only a show requested by the program reloads the lists and resets focus and
  // position.
  if (event->spontaneous()) return;
  LoadPickLists();
  message_->setFocus();
  CenterOnScreen(this);
}

// Fills all four boxes from whatever was read and only then reports a read failure, so one
// unreadable file still leaves the other list usable.
void TForm8::LoadPickLists() {
  // Held across the whole fill, so none of the text changes below trigger pairing.
  filling_ = true;
  RunGuarded(ui_, this, [&] {
    std::exception_ptr failure;
    try {
      contacts_.Load(folder_, file_system_);
    } catch (...) {
      failure = std::current_exception();  // shown after what was read
    }
    Fill(own_name_, contacts_.Names());
    Fill(own_address_, contacts_.Addresses());
    Fill(peer_name_, contacts_.Names());
    Fill(peer_address_, contacts_.Addresses());
    if (failure) std::rethrow_exception(failure);
  });
  // Read from settings at each show and set after Fill, so they replace Fill's empty text. The
  // unreadable-file test expects them to be set even after a read failure.
  own_name_->setEditText(QString::fromStdString(settings_.usename));
  own_address_->setEditText(QString::fromStdString(settings_.useaddr));
  // The newest telegram is no longer shown in the box when the window opens, but the items stay.
  history_->setCurrentIndex(-1);
  filling_ = false;
}

void TForm8::Pair(QComboBox* box, QComboBox* partner,
                  std::optional<int> chosen) {
  // Names and addresses are told apart by which box changed, and the search runs on contacts_. The
  // boxes must therefore hold the same lists as contacts_, which LoadPickLists ensures by filling
  // them from one load.
  const bool names = box == own_name_ || box == peer_name_;
  std::optional<std::size_t> selected;
  if (chosen) selected = static_cast<std::size_t>(*chosen);
  // partner->count() bounds the answer. With three names and two addresses, picking the third name
  // yields no position, and the address box is cleared.
  const std::optional<std::size_t> position =
      PartnerPosition(names ? contacts_.Names() : contacts_.Addresses(),
                      static_cast<std::size_t>(partner->count()), selected,
                      box->currentText().toStdString());
  filling_ = true;
  if (position) {
    partner->setCurrentIndex(static_cast<int>(*position));
    // The text is set explicitly because setCurrentIndex does nothing when the index is unchanged,
    // which would leave typed text in the partner box.
    partner->setEditText(partner->itemText(static_cast<int>(*position)));
  } else {
    // No match clears the partner, so an old address is not left beside a new name.
    partner->setCurrentIndex(-1);
    partner->setEditText(QString());
  }
  filling_ = false;
}

void TForm8::Send() {
  RunGuarded(ui_, this, [&] {
    // Only the address is trimmed; the own name and the message go as typed.
    switch (sender_.Send(peer_address_->currentText().trimmed().toStdString(),
                         own_name_->currentText().toStdString(),
                         message_->text().toStdString())) {
      case TelegramSender::Result::kBlank:
        ui_.Error(this, QString::fromUtf8(kBlankTelegramMessage));
        break;
      // Failures known at once land here. A connection that fails later reports through OnFailed
      // instead.
      case TelegramSender::Result::kFailed:
        ui_.Error(this, QString::fromUtf8(kPeerNotFoundMessage));
        break;
      case TelegramSender::Result::kSent:
        message_->clear();
        break;
    }
  });
  // Focus returns to the message whatever the outcome, including after an error box.
  message_->setFocus();
}

void TForm8::reject() {
  message_->clear();
  status_line_->clear();
  QDialog::reject();
}

// Return and keypad Enter both send from any child control. The event is accepted so QDialog does
// not treat it as a default-button press. Other keys go to QDialog, and Escape there closes
// through reject().
void TForm8::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    Send();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TForm8::ShowHistory() {
  filling_ = true;
  history_->clear();
  for (const std::string& telegram : inbox_.History()) {
    history_->addItem(QString::fromStdString(telegram));
  }
  // Selects the newest entry. An empty history gives -1, which selects nothing.
  history_->setCurrentIndex(history_->count() - 1);
  filling_ = false;
}

void TForm8::ShowTelegramBox(const std::string& utf8) {
  // The box appears over this window while it is open, and over the main window otherwise.
  QWidget* parent = isVisible() ? this : parentWidget();
  ui_.Information(parent, QString::fromStdString(utf8));
}

}  // namespace velta
