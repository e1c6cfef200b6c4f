/*
 * Builds the entry dialog's widgets around EntryInputLogic, which holds the state and does the
 * work. Before each logic call the dialog copies the typed name and entry text into the logic, and
 * afterwards ShowState writes the logic's state back into the widgets. Apply runs the logic under
 * RunGuarded, and its result decides between closing and returning the focus to the text. Member
 * names are read when the dialog is built and again at each activation. The typed name is kept
 * whenever the items change.
 */
#include "client/entry/entry_input_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/settings/settings_dialog.h"
#include "client/common/shell_message_icon.h"
#include "desktop/run_guarded.h"

namespace velta {
namespace {

// For month 7 and day 9 this gives 7月9日.
QString DayText(int month, int day) {
  return QStringLiteral("%1月%2日").arg(month).arg(day);
}

}  // namespace

TForm2::TForm2(ScheduleViews& views, ScheduleReloader& reloader,
               const TClientSettings& settings, EventLoop& loop,
               const std::filesystem::path& folder, PlatformUi& ui,
               QWidget* parent, FileSystem& file_system)
    : QDialog(parent),
      ui_(ui),
      logic_(views, reloader, settings, loop, folder, file_system) {
  setObjectName("Form2");
  setWindowTitle(QString::fromUtf8(kEntryInputCaption));
  // The logic's messages go to the platform UI, with the icon that IconOf chooses for each kind.
  logic_.OnMessage = [this](ShellMessage kind, const std::string& text) {
    ui_.ShowMessage(this, IconOf(kind), {}, QString::fromStdString(text));
  };

  // A row of flat buttons as the tool bar; unlike QToolBar it never hides a
  // button behind an overflow arrow.
  auto* tool_bar = new QHBoxLayout;
  tool_bar->setSpacing(2);
  for (size_t i = 0; i < kQuickFillWords.size(); ++i) {
    // A vertical line is placed before the button at index kQuickFillGroupSize, so the words
    // appear in two groups.
    if (i == kQuickFillGroupSize) {
      auto* separator = new QFrame;
      separator->setFrameShape(QFrame::VLine);
      separator->setFrameShadow(QFrame::Sunken);
      tool_bar->addWidget(separator);
    }
    const char* word = kQuickFillWords[i];
    auto* button = new QToolButton;
    // Names are counted from 1, so the first word's button is ToolButton1.
    button->setObjectName(QStringLiteral("ToolButton%1").arg(i + 1));
    button->setText(QString::fromUtf8(word));
    button->setToolTip(QString::fromUtf8(word));
    button->setAutoRaise(true);
    // The buttons leave the focus in the entry text.
    button->setFocusPolicy(Qt::NoFocus);
    // The word is held as a pointer, so the text it points to must outlive the button.
    connect(button, &QToolButton::clicked, this,
            [this, word] { QuickFill(word); });
    tool_bar->addWidget(button);
  }
  tool_bar->addStretch();

  day_label_ = new QLabel;
  day_label_->setObjectName("DayLabel");
  QFont day_font = day_label_->font();
  day_font.setBold(true);
  day_label_->setFont(day_font);

  member_box_ = new QComboBox;
  member_box_->setObjectName("ComboBox1");
  // An editable box accepts names that are not among the items from the file.
  member_box_->setEditable(true);
  // Enter never turns the typed name into an item.
  member_box_->setInsertPolicy(QComboBox::NoInsert);
  // A fixed minimum width keeps the box from resizing with the names in it.
  member_box_->setMinimumContentsLength(16);
  entry_edit_ = new QLineEdit;
  entry_edit_->setObjectName("Edit1");
  entry_edit_->setMinimumWidth(280);
  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("名前(&N)"), member_box_);
  fields->addRow(QStringLiteral("予定(&Y)"), entry_edit_);

  linked_box_ = new QCheckBox(QString::fromUtf8(kLinkedCaption));
  linked_box_->setObjectName("CheckBox1");
  apply_button_ = new QPushButton(QString::fromUtf8(kApplyCaption));
  apply_button_->setObjectName("Button1");
  // Enter belongs to the entry text; the dialog has no default button.
  apply_button_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(linked_box_);
  buttons->addStretch();
  buttons->addWidget(apply_button_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(tool_bar);
  layout->addWidget(day_label_);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  // The dialog takes the size of its layout and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // A name shown in the field is selected whenever the field takes the
  // focus, so that typing replaces it instead of appending to it.
  // (The combo box is the focus proxy of its line edit and takes the
  // focus events.)
  member_box_->installEventFilter(this);

  QWidget::setTabOrder(member_box_, entry_edit_);
  QWidget::setTabOrder(entry_edit_, apply_button_);
  QWidget::setTabOrder(apply_button_, linked_box_);

  // Both Enter in the text and the button run the same Apply.
  connect(entry_edit_, &QLineEdit::returnPressed, this, &TForm2::Apply);
  connect(apply_button_, &QPushButton::clicked, this, &TForm2::Apply);
  // A tick goes straight to the logic; ShowState later sets the box from the logic's own value.
  connect(linked_box_, &QCheckBox::toggled, this,
          [this](bool on) { logic_.SetLinked(on); });

  // Names are read before ShowState fills the fields, so a failure to read them is reported while
  // the dialog is being built.
  RefreshMemberNames();
  ShowState();
}

void TForm2::PrepareForDay(int month, int day) {
  // The name in the box is handed to the logic first, so the name survives the new opening while
  // the text is cleared.
  logic_.SetMemberName(member_box_->currentText().toStdString());
  logic_.OpenForDay(month, day);
  ShowState();
}

void TForm2::OpenForDay(int month, int day) {
  PrepareForDay(month, day);
  exec();
}

void TForm2::Apply() {
  logic_.SetMemberName(member_box_->currentText().toStdString());
  logic_.SetEntryText(entry_edit_->text().toStdString());
  bool close = false;
  // If the logic throws, RunGuarded shows the error and close stays false, so the dialog stays
  // open.
  RunGuarded(ui_, this, [&] { close = logic_.Apply(); });
  ShowState();
  if (close) {
    accept();
  } else {
    // The dialog stays open, and the focus returns to the text so the user can correct it.
    entry_edit_->setFocus();
  }
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == member_box_ && event->type() == QEvent::FocusIn) {
    // After the press that gave the focus has placed the cursor.
    QTimer::singleShot(0, member_box_->lineEdit(), &QLineEdit::selectAll);
  }
  // The event is always passed on; the filter never consumes it.
  return QDialog::eventFilter(watched, event);
}

bool TForm2::event(QEvent* event) {
  // Names are reread at every activation, which picks up changes to the file while the dialog
  // exists.
  if (event->type() == QEvent::WindowActivate) RefreshMemberNames();
  return QDialog::event(event);
}

void TForm2::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a show by the program centres the dialog and sets the focus; a show from the window
  // system leaves both alone.
  if (event->spontaneous()) return;
  CenterOnScreen(this);
  member_box_->lineEdit()->selectAll();
  // With no name yet the focus goes to the name; otherwise the user can start typing the entry at
  // once.
  if (member_box_->currentText().isEmpty()) {
    member_box_->setFocus();
  } else {
    entry_edit_->setFocus();
  }
}

void TForm2::RefreshMemberNames() {
  const std::optional<std::string> failure = logic_.RefreshMemberNames();
  if (failure) {
    // On failure the items stay as they were.
    ui_.Error(this, QString::fromStdString(*failure));
    return;
  }
  // The typed name stays while the items change.
  const QString typed = member_box_->currentText();
  // clear() empties the edit text as well, which is why the text is saved and restored around it.
  member_box_->clear();
  for (const std::string& name : logic_.MemberNames()) {
    member_box_->addItem(QString::fromStdString(name));
  }
  member_box_->setEditText(typed);
}

void TForm2::QuickFill(const char* word) {
  // The current text is copied in first, so the word is appended to what was typed rather than to
  // the logic's earlier text.
  logic_.SetEntryText(entry_edit_->text().toStdString());
  logic_.QuickFill(word);
  entry_edit_->setText(QString::fromStdString(logic_.EntryText()));
  entry_edit_->setFocus();
}

void TForm2::ShowState() {
  day_label_->setText(DayText(logic_.Month(), logic_.Day()));
  member_box_->setEditText(QString::fromStdString(logic_.MemberName()));
  entry_edit_->setText(QString::fromStdString(logic_.EntryText()));
  linked_box_->setChecked(logic_.Linked());
}

}  // namespace velta
