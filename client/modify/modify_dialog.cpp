/*
 * Displays ModifyDialogLogic's state in a fixed-size Qt dialog and turns widget signals into logic
 * commands. Each command goes through Run(), which guards it with RunGuarded and then calls
 * ShowState() to copy the logic's day list, selection and edit line back into the widgets. The
 * widgets only mirror the logic. Selection changes flow the other way through SelectionChanged(),
 * which is muted by showing_ while ShowState() moves the selection itself. The logic's two
 * callbacks are forwarded to the dialog's members of the same name and read at call time, so the
 * main window may bind them after construction.
 */
#include "client/modify/modify_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <exception>

#include "client/common/field_text.h"
#include "client/common/save_on_close.h"
#include "client/settings/settings_dialog.h"
#include "desktop/run_guarded.h"

namespace velta {
namespace {

constexpr int kClientWidth = 470;
constexpr int kClientHeight = 241;

// Builds a push button with the given Qt object name; the widget gets its parent once the caller
// adds it to a layout that is installed on the dialog.
QPushButton* MakeButton(const QString& caption, const char* object_name) {
  auto* button = new QPushButton(caption);
  button->setObjectName(object_name);
  // Enter belongs to the edit line, never to a default button.
  button->setAutoDefault(false);
  // Narrow buttons leave the edit line room for a whole schedule line.
  button->setFixedWidth(button->fontMetrics().horizontalAdvance(caption) + 20);
  return button;
}

}  // namespace

TForm3::TForm3(const std::filesystem::path& folder, PlatformUi& ui,
               QWidget* parent, FileSystem& file_system)
    : QDialog(parent), ui_(ui), logic_(folder, file_system) {
  setObjectName("Form3");
  setWindowTitle(QStringLiteral("修正画面"));

  day_list_ = new QListWidget;
  day_list_->setObjectName("ListBox1");
  day_list_->setSelectionMode(QAbstractItemView::SingleSelection);

  edit_ = new QLineEdit;
  edit_->setObjectName("Edit1");
  QPushButton* remove = MakeButton(QStringLiteral("削除"), "Button1");
  QPushButton* modify = MakeButton(QStringLiteral("修正"), "Button2");
  QPushButton* apply = MakeButton(QStringLiteral("修正反映"), "Button3");
  QPushButton* finish = MakeButton(QStringLiteral("終了"), "Button4");

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(edit_, 1);
  bottom->addWidget(remove);
  bottom->addWidget(modify);
  bottom->addWidget(apply);
  bottom->addWidget(finish);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 8);
  layout->addWidget(day_list_, 1);
  layout->addLayout(bottom);
  setFixedSize(kClientWidth, kClientHeight);

  connect(day_list_, &QListWidget::itemSelectionChanged, this,
          &TForm3::SelectionChanged);
  // A double-click copies the line into the edit line and moves the focus there, so the user can
  // change it at once.
  connect(day_list_, &QListWidget::itemDoubleClicked, this, [this] {
    Run(&ModifyDialogLogic::Modify);
    edit_->setFocus();
  });
  // Every change of the text is passed on, so the logic holds the edit line's current text
  // whenever a command runs.
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    logic_.SetEditText(text.toStdString());
  });
  connect(edit_, &QLineEdit::returnPressed, this,
          [this] { Run(&ModifyDialogLogic::Enter); });
  connect(remove, &QPushButton::clicked, this, [this] {
    // A deletion names the line that goes and waits for a yes.
    if (const std::optional<size_t> row = logic_.Selected()) {
      const QListWidgetItem* item = day_list_->item(static_cast<int>(*row));
      const QString question =
          QStringLiteral("「%1」を削除しますか？")
              .arg(item != nullptr ? item->text() : QString());
      // Answering no leaves everything as it was. Without a selection no question is asked, and
      // Delete does nothing.
      if (!ui_.AskYesNo(this, MessageIcon::kQuestion, {}, question)) return;
    }
    Run(&ModifyDialogLogic::Delete);
  });
  connect(modify, &QPushButton::clicked, this, [this] {
    Run(&ModifyDialogLogic::Modify);
    // Without a selection Modify does nothing, and the focus moves only if an earlier Modify left
    // the editing state set.
    if (logic_.Editing()) edit_->setFocus();
  });
  connect(apply, &QPushButton::clicked, this,
          [this] { Run(&ModifyDialogLogic::Apply); });
  connect(finish, &QPushButton::clicked, this, &TForm3::Finish);

  // These lambdas read the dialog's callbacks when they are called, not when they are bound, so a
  // later binding by the main window still takes effect.
  logic_.OnReloadWeekStrip = [this] {
    if (OnReloadWeekStrip) OnReloadWeekStrip();
  };
  logic_.OnSendChange = [this](const ListChange& change,
                               const LineList& before) {
    if (OnSendChange) OnSendChange(change, before);
  };
}

bool TForm3::LoadDay(int month, int day) {
  // Errors are shown against the parent window because this dialog is not visible yet. ShowState
  // runs even after a failure, so the widgets match whatever the logic holds.
  const bool loaded =
      RunGuarded(ui_, parentWidget(), [&] { logic_.Open(month, day); });
  ShowState();
  return loaded;
}

void TForm3::OpenForDay(int month, int day) {
  // exec() blocks until Finish or reject closes the dialog.
  if (LoadDay(month, day)) exec();
}

void TForm3::ReplaceFullList(const LineList& lines) {
  // The logic looks up the selected row again, so ShowState may move or clear the highlighted row.
  logic_.ReplaceFullList(lines);
  ShowState();
}

void TForm3::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A show that comes from the window system, such as restoring a minimised window, keeps the
  // focus and position. Only a show started by exec() focuses the list and centres the dialog.
  if (event->spontaneous()) return;
  day_list_->setFocus();
  CenterOnScreen(this);
}

void TForm3::Run(void (ModifyDialogLogic::*command)()) {
  // The command is called through a member pointer, so every button shares one error guard.
  // ShowState follows even when the command threw.
  RunGuarded(ui_, this, [&] { (logic_.*command)(); });
  ShowState();
}

void TForm3::ShowState() {
  // showing_ stops SelectionChanged from feeding the selection made here back into the logic.
  showing_ = true;
  const std::vector<std::string> lines = ToDisplayLines(logic_.DayList());
  // The items are rebuilt only when a text or the count differs. After a Select alone, for
  // example, the list stays untouched and keeps its scroll position.
  bool same = static_cast<size_t>(day_list_->count()) == lines.size();
  for (size_t i = 0; same && i < lines.size(); ++i) {
    same =
        day_list_->item(static_cast<int>(i))->text().toStdString() == lines[i];
  }
  if (!same) {
    day_list_->clear();
    for (const std::string& line : lines) {
      day_list_->addItem(QString::fromStdString(line));
    }
  }
  if (const std::optional<size_t> row = logic_.Selected()) {
    day_list_->setCurrentRow(static_cast<int>(*row));
  } else {
    // Row -1 together with clearSelection leaves no current item and no highlight, which matches a
    // logic with nothing selected.
    day_list_->setCurrentRow(-1);
    day_list_->clearSelection();
  }
  const QString edit_text = QString::fromStdString(logic_.EditText());
  // Only differing text is written back, so the cursor in a line being typed does not jump.
  if (edit_->text() != edit_text) edit_->setText(edit_text);
  showing_ = false;
}

void TForm3::SelectionChanged() {
  if (showing_) return;
  const QList<QListWidgetItem*> selected = day_list_->selectedItems();
  std::optional<size_t> row;
  if (!selected.isEmpty()) {
    // Single selection gives at most one item. Its row is the logic's day-list index, because
    // ShowState adds the items in that order.
    row = static_cast<size_t>(day_list_->row(selected.first()));
  }
  logic_.Select(row);
}

void TForm3::Finish() {
  const bool sent = RunGuarded(ui_, this, [&] { logic_.Finish(); });
  ShowState();
  // The dialog closes only when the logic's Finish returned without an exception. Otherwise the
  // error has been shown, and the window stays open with the changes kept.
  if (sent) QDialog::accept();
}

void TForm3::reject() {
  // SavedOrDiscarded runs the logic's Finish. When it returns false, the dialog stays open as it
  // is.
  if (!SavedOrDiscarded(ui_, this, kListNotSavedQuestion,
                        [this] { logic_.Finish(); })) {
    return;
  }
  ShowState();
  QDialog::reject();
}

}  // namespace velta
