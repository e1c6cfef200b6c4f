/*
 * Builds the modeless search window and keeps its hit list in step with the typed words. Every
 * text change calls Refresh, which runs SearchList over the list from `list_` starting at the
 * month from `first_month_`, and fills the tree. Each row keeps its month and day as item data.
 * Activating a row, by double click or Enter, passes them to OnShowDay, and Enter in the word line
 * moves the focus onto the hits.
 */
#include "client/reading/search_dialog.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "schedule/cp932.h"
#include "schedule/list_search.h"

namespace velta {

SearchDialog::SearchDialog(std::function<const LineList&()> list,
                           std::function<int()> first_month, QWidget* parent)
    : QDialog(parent),
      list_(std::move(list)),
      first_month_(std::move(first_month)) {
  setObjectName("SearchDialog");
  setWindowTitle(QStringLiteral("検索"));
  query_ = new QLineEdit;
  query_->setObjectName("QueryEdit");
  query_->setPlaceholderText(
      QStringLiteral("名前や予定の言葉 (空白で区切ると全てを含むもの)"));
  query_->setClearButtonEnabled(true);
  hits_ = new QTreeWidget;
  hits_->setObjectName("HitList");
  hits_->setColumnCount(2);
  hits_->setHeaderLabels({QStringLiteral("日付"), QStringLiteral("予定")});
  hits_->setRootIsDecorated(false);
  hits_->setUniformRowHeights(true);
  hits_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  count_ = new QLabel;
  count_->setObjectName("CountLabel");
  auto* label = new QLabel(QStringLiteral("検索する言葉(&W):"));
  label->setBuddy(query_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(query_);
  layout->addWidget(hits_, 1);
  layout->addWidget(count_);
  resize(420, 360);

  connect(query_, &QLineEdit::textChanged, this, &SearchDialog::Refresh);
  connect(query_, &QLineEdit::returnPressed, this, [this] {
    // Enter with no hits does nothing. Otherwise the first hit becomes current, unless one already
    // is, and the focus moves to the list, where a further Enter activates it.
    if (hits_->topLevelItemCount() == 0) return;
    if (hits_->currentItem() == nullptr) {
      hits_->setCurrentItem(hits_->topLevelItem(0));
    }
    hits_->setFocus();
  });
  connect(hits_, &QTreeWidget::itemActivated, this, &SearchDialog::ShowHit);
}

void SearchDialog::Open() {
  // Refreshes first, since the list may have changed while the window was hidden.
  Refresh();
  show();
  raise();
  activateWindow();
  query_->setFocus();
  // Selecting the old words lets new typing replace them.
  query_->selectAll();
}

void SearchDialog::Refresh() {
  // Cleared before the empty check, so a blank or all-space query leaves no stale hits and no
  // count.
  hits_->clear();
  const QString query = query_->text();
  if (query.trimmed().isEmpty()) {
    count_->clear();
    return;
  }
  const std::vector<ListSearchHit> hits =
      SearchList(list_(), query.toStdString(), first_month_());
  Cp932Converter converter;
  QList<QTreeWidgetItem*> items;
  for (const ListSearchHit& hit : hits) {
    auto* item = new QTreeWidgetItem(
        {QStringLiteral("%1月%2日").arg(hit.month).arg(hit.day),
         QString::fromStdString(converter.ToUtf8(hit.text))});
    // Month in column 0's data and day in column 1's, read back by ShowHit.
    item->setData(0, Qt::UserRole, hit.month);
    item->setData(1, Qt::UserRole, hit.day);
    items.push_back(item);
  }
  hits_->addTopLevelItems(items);
  count_->setText(hits.empty() ? QStringLiteral("見つかりません")
                               : QStringLiteral("%1件").arg(hits.size()));
}

void SearchDialog::ShowHit(const QTreeWidgetItem* item) {
  // Does nothing for a null item or when OnShowDay is unbound.
  if (item == nullptr || !OnShowDay) return;
  OnShowDay(item->data(0, Qt::UserRole).toInt(),
            item->data(1, Qt::UserRole).toInt());
}

}  // namespace velta
