/*
 * Builds the member directory window and connects its buttons and edit lines to
 * UserDirectoryLogic. Each handler runs one logic call inside RunGuarded, turns the outcome into
 * clearing or refocusing the edit lines through Conclude, and then refills both lists from the
 * logic through ShowLists. Lists are always rebuilt whole, so any selection to keep is passed in
 * as a row. A show requested by the program reloads the files and drops any unsaved edits. Every
 * way of closing goes through Finish, which saves or asks before accept.
 */
#include "client/members/user_directory_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "client/common/field_text.h"
#include "client/common/save_on_close.h"
#include "client/settings/settings_dialog.h"
#include "desktop/run_guarded.h"

namespace velta {
namespace {

// Only "追加" is built with tab_stop true; the others take ClickFocus, so Tab skips them.
QPushButton* MakeButton(const QString& caption, const char* object_name,
                        bool tab_stop) {
  auto* button = new QPushButton(caption);
  button->setObjectName(object_name);
  // Enter belongs to the edit lines ("追加"), never to a default button.
  button->setAutoDefault(false);
  // Click focus keeps the button out of the Tab chain set up in the constructor.
  if (!tab_stop) button->setFocusPolicy(Qt::ClickFocus);
  return button;
}

QListWidget* MakeList(const char* object_name) {
  auto* list = new QListWidget;
  list->setObjectName(object_name);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  // The lists are left out of Tab order as well, so Tab moves from the name line to the address
  // line and then to "追加".
  list->setFocusPolicy(Qt::ClickFocus);
  return list;
}

}  // namespace

TForm4::TForm4(const std::filesystem::path& folder, PlatformUi& ui,
               QWidget* parent, FileSystem& file_system)
    : QDialog(parent), ui_(ui), logic_(folder, file_system) {
  setObjectName("Form4");
  setWindowTitle(QStringLiteral("ユーザー追加"));

  names_ = MakeList("ListBox1");
  // The name list has a fixed width; the address list takes the remaining width, since only it
  // gets stretch 0 beside it.
  names_->setFixedWidth(128);
  addresses_ = MakeList("ListBox2");
  auto* lists = new QHBoxLayout;
  lists->setSpacing(0);
  lists->addWidget(names_);
  lists->addWidget(addresses_);

  name_edit_ = new QLineEdit;
  name_edit_->setObjectName("Edit1");
  address_edit_ = new QLineEdit;
  address_edit_->setObjectName("Edit2");
  auto* name_label = new QLabel(QStringLiteral("名前"));
  name_label->setObjectName("Label1");
  name_label->setBuddy(name_edit_);
  auto* address_label =
      new QLabel(QStringLiteral("ユーザーＩＤ(or ＩＰアドレス）"));
  address_label->setObjectName("Label2");
  address_label->setBuddy(address_edit_);
  auto* fields = new QGridLayout;
  fields->addWidget(name_label, 0, 0);
  fields->addWidget(address_label, 0, 1);
  fields->addWidget(name_edit_, 1, 0);
  fields->addWidget(address_edit_, 1, 1);
  // The 2:3 column stretch makes the name line narrower than the address line, roughly matching
  // the lists above.
  fields->setColumnStretch(0, 2);
  fields->setColumnStretch(1, 3);

  QPushButton* add = MakeButton(QStringLiteral("追加"), "Button1", true);
  QPushButton* insert = MakeButton(QStringLiteral("挿入"), "Button2", false);
  QPushButton* remove = MakeButton(QStringLiteral("削除"), "Button3", false);
  QPushButton* finish = MakeButton(QStringLiteral("終了"), "Button4", false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add);
  buttons->addWidget(insert);
  buttons->addWidget(remove);
  buttons->addStretch();
  buttons->addWidget(finish);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(lists, 1);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  setFixedSize(339, 257);

  // Gives the Tab order name line → address line → "追加", which the dialog test checks.
  QWidget::setTabOrder(name_edit_, address_edit_);
  QWidget::setTabOrder(address_edit_, add);

  // Enter in either edit line adds the pair, so a name and an address can be typed without
  // touching the mouse.
  connect(name_edit_, &QLineEdit::returnPressed, this, &TForm4::AddPair);
  connect(address_edit_, &QLineEdit::returnPressed, this, &TForm4::AddPair);
  connect(add, &QPushButton::clicked, this, &TForm4::AddPair);
  connect(insert, &QPushButton::clicked, this, &TForm4::InsertPair);
  connect(remove, &QPushButton::clicked, this, &TForm4::DeletePair);
  connect(finish, &QPushButton::clicked, this, &TForm4::Finish);
}

void TForm4::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for example on restore. Reloading then
  // would call Load, which forgets unsaved edits, so only shows made by the program reload.
  if (event->spontaneous()) return;
  // The files are shared: what colleagues changed since is shown.
  RunGuarded(ui_, this, [&] { logic_.Load(); });
  // Runs even when Load threw, so the lists show whatever was read.
  ShowLists(std::nullopt);
  name_edit_->setFocus();
  CenterOnScreen(this);
}

void TForm4::AddPair() {
  RunGuarded(ui_, this, [&] {
    // Conclude empties the edit lines only on kDone; a refused or ignored text stays for
    // correction.
    Conclude(logic_.Add(name_edit_->text().toStdString(),
                        address_edit_->text().toStdString()));
    ShowLists(std::nullopt);
  });
}

void TForm4::InsertPair() {
  RunGuarded(ui_, this, [&] {
    // The selection is read before Insert, because ShowLists clears the lists and loses it.
    const std::optional<size_t> selected = SelectedName();
    const UserDirectoryLogic::Outcome outcome =
        logic_.Insert(selected, name_edit_->text().toStdString(),
                      address_edit_->text().toStdString());
    Conclude(outcome);
    // The selection follows the pair that moved down.
    std::optional<int> keep;
    if (selected && outcome == UserDirectoryLogic::Outcome::kDone) {
      // With row 2 selected, the new pair takes row 2 and the old one moves to row 3, so 3 is
      // selected.
      keep = static_cast<int>(*selected) + 1;
    } else if (selected) {
      // On kIgnored or kCommaRefused nothing moved, so the same row stays selected.
      keep = static_cast<int>(*selected);
    }
    ShowLists(keep);
  });
}

void TForm4::DeletePair() {
  // A deletion names the member that goes and waits for a yes.
  if (const std::optional<size_t> selected = SelectedName()) {
    const QListWidgetItem* item = names_->item(static_cast<int>(*selected));
    const QString question =
        QStringLiteral("メンバー「%1」を削除しますか？")
            .arg(item != nullptr ? item->text() : QString());
    if (!ui_.AskYesNo(this, MessageIcon::kQuestion, {}, question)) return;
  }
  RunGuarded(ui_, this, [&] {
    // SelectedName is read again because the question may have run; the lists are redrawn only
    // when a pair was removed.
    if (logic_.Delete(SelectedName())) ShowLists(std::nullopt);
  });
}

void TForm4::Finish() {
  // accept runs only when SavedOrDiscarded returns true; otherwise the window stays open with the
  // edits kept.
  if (!SavedOrDiscarded(ui_, this, kMembersNotSavedQuestion,
                        [this] { logic_.Save(); })) {
    return;
  }
  QDialog::accept();
}

// Routing the close box and Escape here makes them save like "終了" instead of QDialog's plain
// reject.
void TForm4::reject() { Finish(); }

void TForm4::Conclude(UserDirectoryLogic::Outcome outcome) {
  switch (outcome) {
    case UserDirectoryLogic::Outcome::kDone:
      name_edit_->clear();
      address_edit_->clear();
      break;
    case UserDirectoryLogic::Outcome::kCommaRefused:
      // Focus goes back to the name line, where the comma is, and the text is left in place.
      ui_.Information(this, QString::fromUtf8(kCommaRefusedMessage));
      name_edit_->setFocus();
      break;
    case UserDirectoryLogic::Outcome::kIgnored:
      break;
  }
}

void TForm4::ShowLists(std::optional<int> select_row) {
  // Each list is cleared and refilled in file order from the logic; clear drops the selection,
  // hence select_row.
  auto fill = [](QListWidget* list, const std::vector<std::string>& lines) {
    list->clear();
    for (const std::string& line : lines) {
      list->addItem(QString::fromStdString(line));
    }
  };
  fill(names_, logic_.Names());
  fill(addresses_, logic_.Addresses());
  // A row past the end, for example after another member's deletions were loaded, selects nothing.
  if (select_row && *select_row < names_->count()) {
    names_->setCurrentRow(*select_row);
  }
}

// Only the name list counts as the selection; a row selected in the address list alone selects
// nothing.
std::optional<size_t> TForm4::SelectedName() const {
  const QList<QListWidgetItem*> selected = names_->selectedItems();
  if (selected.isEmpty()) return std::nullopt;
  return static_cast<size_t>(names_->row(selected.first()));
}

}  // namespace velta
