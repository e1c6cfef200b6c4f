// "変更履歴": the server's newest changes, and 元に戻す for one of them.
#ifndef VELTA_CLIENT_HISTORY_HISTORY_WINDOW_H_
#define VELTA_CLIENT_HISTORY_HISTORY_WINDOW_H_

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/platform_ui.h"
#include "schedule/change_history.h"
#include "schedule/cp932.h"
#include "schedule/line_list.h"
#include "schedule/list_change.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace velta {

// What the window asks of the program.
struct HistorySource {
  using Answer = std::function<void(
      std::optional<std::vector<ChangeRecord>> records, const std::string& why)>;
  // Asks the server for its newest changes (ServerSession::RequestHistory).
  std::function<void(int count, Answer answer)> request;
  // The list as published last (the month view's copy).
  std::function<const LineList&()> current;
  // Sends a change as the main window does; `before` is the list it was
  // made on.
  std::function<void(const ListChange& change, const LineList& before)> send;
  // Whether the list may be changed now (connected, not read-only).
  std::function<bool()> writable;
};

// A modeless window: one row per change, newest first, with its time,
// member, road and lines. "元に戻す" asks first, then sends the inverse of
// the selected change as a new change (road "undo"), which the server
// records like any other; lines that were changed again since are named
// and left as they are.
class HistoryWindow : public QDialog {
 public:
  HistoryWindow(HistorySource source, PlatformUi& ui,
                QWidget* parent = nullptr);

  // Shows and raises the window and asks for the history again.
  void Open();
  // Asks the server for the history again.
  void Refresh();
  // Undoes the selected change, after asking.
  void UndoSelected();

  QTreeWidget* Changes() const { return changes_; }
  QPushButton* UndoButton() const { return undo_; }
  QLabel* Note() const { return note_; }

 private:
  void Show(std::optional<std::vector<ChangeRecord>> records,
            const std::string& why);
  void UpdateButtons();

  HistorySource source_;
  PlatformUi& ui_;
  Cp932Converter converter_;
  std::vector<ChangeRecord> records_;
  QTreeWidget* changes_;
  QPushButton* undo_;
  QPushButton* refresh_;
  QLabel* note_;
  // Counts requests, so that only the newest answer is shown.
  int generation_ = 0;
};

}  // namespace velta

#endif  // VELTA_CLIENT_HISTORY_HISTORY_WINDOW_H_
