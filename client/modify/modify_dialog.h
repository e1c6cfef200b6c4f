#ifndef VELTA_CLIENT_MODIFY_MODIFY_DIALOG_H_
#define VELTA_CLIENT_MODIFY_MODIFY_DIALOG_H_

#include <QDialog>
#include <filesystem>
#include <functional>

#include "client/modify/modify_dialog_logic.h"
#include "desktop/platform_ui.h"

class QLineEdit;
class QListWidget;

namespace velta {

// "修正画面": changes and deletes the schedule lines of one day. Fixed size
// (client area 470 by 241), centred on the screen. Day list ListBox1 (a
// double-click acts as "修正"), edit line Edit1 (Enter as in
// ModifyDialogLogic::Enter), "削除" Button1, "修正" Button2, "修正反映"
// Button3, "終了" Button4.
//
// "終了" sends what the user changed to the server (after writing the whole
// list to "velta.tmp" for a server that reads only that file), lets the main
// window reload its week strip, and closes; without changes it only closes.
// Escape and the close box do the same: the changes are never written to
// "velta.lst" directly, which is the server's alone. When "velta.tmp"
// cannot be written the error is shown and the window stays; from Escape or
// the close box the user may then close without saving.
//
// `folder` holds "velta.lst" and "velta.tmp"; `ui` and `file_system` must
// outlive the dialog. The main window creates it at program start and opens
// it with OpenForDay().
class TForm3 : public QDialog {
 public:
  TForm3(const std::filesystem::path& folder, PlatformUi& ui,
         QWidget* parent = nullptr,
         FileSystem& file_system = FileSystem::Default());

  ModifyDialogLogic& Logic() { return logic_; }

  // Reads the list, forms the day list of the week strip's month and day
  // and shows the window modally; returns when it has closed. When the list
  // cannot be read the error is shown and the window does not open.
  void OpenForDay(int month, int day);
  // The loading half of OpenForDay, without showing the window. Returns
  // false after showing the error.
  bool LoadDay(int month, int day);

  // A broadcast: the full list becomes a copy of `lines`, open or not.
  void ReplaceFullList(const LineList& lines);

  // "終了".
  void Finish();
  // Escape and the close box.
  void reject() override;

  // Bound by the main window, called in this order after "velta.tmp" is
  // written: the week strip loads "velta.lst"; the change goes to the
  // server.
  std::function<void()> OnReloadWeekStrip;
  std::function<void(const ListChange& change, const LineList& before)>
      OnSendChange;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Runs a command of the logic in the error guard and shows the outcome.
  void Run(void (ModifyDialogLogic::*command)());
  // Shows the logic's day list, selection and edit line.
  void ShowState();
  void SelectionChanged();

  PlatformUi& ui_;
  ModifyDialogLogic logic_;
  QListWidget* day_list_;
  QLineEdit* edit_;
  bool showing_ = false;  // ShowState() is updating the widgets
};

// Asked when the changes could not be sent on closing, after the reason.
inline constexpr char kListNotSavedQuestion[] =
    "変更は保存されていません。保存せずに閉じますか？";

}  // namespace velta

#endif  // VELTA_CLIENT_MODIFY_MODIFY_DIALOG_H_
