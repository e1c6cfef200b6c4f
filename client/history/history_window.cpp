/*
 * A dialog that lists recent schedule changes from HistorySource and undoes a selected one. Open
 * shows the window and calls Refresh, which asks source_.request for kHistoryRows records; the
 * callback passes them to Show, which rebuilds the list. UndoSelected plans the undo against
 * source_.current's lines with PlanUndo and passes the resulting change to source_.send. The undo
 * button is enabled only while a row is selected and the source counts as writable.
 */
#include "client/history/history_window.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/history/history_text.h"

namespace velta {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

HistoryWindow::HistoryWindow(HistorySource source, PlatformUi& ui,
                             QWidget* parent)
    : QDialog(parent), source_(std::move(source)), ui_(ui) {
  setWindowTitle(Q(kHistoryCaption));
  changes_ = new QTreeWidget(this);
  changes_->setColumnCount(4);
  changes_->setHeaderLabels({QStringLiteral("日時"), QStringLiteral("名前"),
                             QStringLiteral("経路"), QStringLiteral("内容")});
  changes_->setRootIsDecorated(false);
  changes_->setUniformRowHeights(true);
  changes_->setAlternatingRowColors(true);
  changes_->setSelectionMode(QAbstractItemView::SingleSelection);
  QHeaderView* header = changes_->header();
  header->setStretchLastSection(true);
  changes_->setColumnWidth(0, 130);
  changes_->setColumnWidth(1, 90);
  changes_->setColumnWidth(2, 120);
  note_ = new QLabel(this);
  note_->setWordWrap(true);
  undo_ = new QPushButton(QStringLiteral("元に戻す(&U)"), this);
  refresh_ = new QPushButton(QStringLiteral("更新(&R)"), this);
  auto* close = new QPushButton(QStringLiteral("閉じる"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(undo_);
  buttons->addStretch(1);
  buttons->addWidget(refresh_);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(changes_, 1);
  layout->addWidget(note_);
  layout->addLayout(buttons);
  resize(760, 420);

  connect(undo_, &QPushButton::clicked, this, &HistoryWindow::UndoSelected);
  connect(refresh_, &QPushButton::clicked, this, &HistoryWindow::Refresh);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  connect(changes_, &QTreeWidget::itemSelectionChanged, this,
          &HistoryWindow::UpdateButtons);
  UpdateButtons();
}

void HistoryWindow::Open() {
  show();
  raise();
  activateWindow();
  Refresh();
}

void HistoryWindow::Refresh() {
  // Without a request function, nothing is fetched and the note keeps its current text.
  if (!source_.request) return;
  // Each request takes a new generation number, and a reply is shown only if no later Refresh has
  // started, so a late older reply cannot overwrite newer results.
  const int generation = ++generation_;
  note_->setText(QStringLiteral("サーバーに問い合わせています…"));
  // The QPointer lets the callback tell whether the window was destroyed before the reply came.
  QPointer<HistoryWindow> self(this);
  source_.request(kHistoryRows,
                  [self, generation](
                      std::optional<std::vector<ChangeRecord>> records,
                      const std::string& why) {
                    if (self && generation == self->generation_) {
                      self->Show(std::move(records), why);
                    }
                  });
}

void HistoryWindow::Show(std::optional<std::vector<ChangeRecord>> records,
                         const std::string& why) {
  if (!records) {
    note_->setText(Q("変更履歴を表示できません（" + why + "）"));
    UpdateButtons();
    return;
  }
  // The selection stays on the same change when it is still listed.
  std::int64_t selected = 0;
  if (const QTreeWidgetItem* item = changes_->currentItem()) {
    // The id is read from column 0's UserRole before clear() deletes the items.
    selected = item->data(0, Qt::UserRole).toLongLong();
  }
  // records_ is replaced only on success; a failed fetch keeps the old list and changes only the
  // note.
  records_ = std::move(*records);
  changes_->clear();
  for (const ChangeRecord& record : records_) {
    auto* item = new QTreeWidgetItem(
        changes_,
        {Q(HistoryTimeText(record.time)),
         Q(record.member.empty() ? "—" : record.member), Q(record.road),
         Q(HistoryContentText(record, converter_))});
    item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(record.id));
    // The tooltip shows up to 40 changed lines, while the column shows the default of 6.
    item->setToolTip(3, Q(HistoryContentText(record, converter_, 40)));
    item->setToolTip(0, Q("番号 " + std::to_string(record.id) +
                          (record.address.empty() ? ""
                                                  : "　" + record.address)));
    if (record.id == selected) changes_->setCurrentItem(item);
  }
  note_->setText(records_.empty()
                     ? QStringLiteral("記録された変更はまだありません。")
                     : Q("新しい順に " + std::to_string(records_.size()) +
                         " 件"));
  UpdateButtons();
}

void HistoryWindow::UpdateButtons() {
  // A missing writable function counts as writable.
  const bool writable = !source_.writable || source_.writable();
  // currentItem can remain after the selection is cleared, so isSelected is checked as well.
  undo_->setEnabled(writable && changes_->currentItem() != nullptr &&
                    changes_->currentItem()->isSelected());
}

void HistoryWindow::UndoSelected() {
  const QTreeWidgetItem* item = changes_->currentItem();
  // Undo needs both the current lines and a way to send; without either one, the click does
  // nothing.
  if (item == nullptr || !source_.current || !source_.send) return;
  const std::int64_t id = item->data(0, Qt::UserRole).toLongLong();
  const auto found =
      std::find_if(records_.begin(), records_.end(),
                   [id](const ChangeRecord& r) { return r.id == id; });
  // The record is found by the id stored on the item rather than by its row.
  if (found == records_.end()) return;
  const ChangeRecord record = *found;
  if (!ui_.Question(this, Q(std::string(kUndoQuestion) + "\n\n" +
                            HistoryTimeText(record.time) + "　" +
                            (record.member.empty() ? "" : record.member + "　") +
                            HistoryContentText(record, converter_)))) {
    return;
  }
  const LineList before = source_.current();
  // PlanUndo works from the lines as they are now, and the lines it cannot restore are listed in
  // plan.not_restored.
  UndoPlan plan = PlanUndo(record, before);
  // An empty change leaves nothing to send, so the user is told either that every line is already
  // back as it was or which lines could not be restored.
  if (plan.change.empty()) {
    const std::string not_restored = NotRestoredText(plan, converter_);
    ui_.Information(this, Q(not_restored.empty() ? kNothingToUndoMessage
                                                 : not_restored));
    return;
  }
  plan.change.road = std::string(kRoadUndo.code);
  // The lines the plan was made against are sent along with the change.
  source_.send(plan.change, before);
  // A partial undo is sent first, and the lines it could not restore are then reported in a
  // warning.
  if (const std::string text = NotRestoredText(plan, converter_);
      !text.empty()) {
    ui_.Warning(this, Q(text));
  }
}

}  // namespace velta
