// "検索": finds the entries whose text holds the typed words.
#ifndef VELTA_CLIENT_READING_SEARCH_DIALOG_H_
#define VELTA_CLIENT_READING_SEARCH_DIALOG_H_

#include <QDialog>
#include <functional>

#include "schedule/line_list.h"

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace velta {

// A modeless window: a line for the words and the hits listed by date
// (from the shown month on), found again at every change of the words or
// of the list. A double click or Enter on a hit calls OnShowDay.
class SearchDialog : public QDialog {
 public:
  // `list` gives the list to search (the month view's copy); `first_month`
  // the month the hits start with (the shown month).
  SearchDialog(std::function<const LineList&()> list,
               std::function<int()> first_month, QWidget* parent = nullptr);

  // Shows and raises the window with the words selected.
  void Open();
  // Runs the search again over the current list (after a broadcast).
  void Refresh();

  QLineEdit* QueryEdit() const { return query_; }
  QTreeWidget* Hits() const { return hits_; }

  std::function<void(int month, int day)> OnShowDay;

 private:
  void ShowHit(const QTreeWidgetItem* item);

  std::function<const LineList&()> list_;
  std::function<int()> first_month_;
  QLineEdit* query_;
  QTreeWidget* hits_;
  QLabel* count_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_READING_SEARCH_DIALOG_H_
