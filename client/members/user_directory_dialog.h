#ifndef VELTA_CLIENT_MEMBERS_USER_DIRECTORY_DIALOG_H_
#define VELTA_CLIENT_MEMBERS_USER_DIRECTORY_DIALOG_H_

#include <QDialog>
#include <filesystem>
#include <optional>

#include "client/members/user_directory_logic.h"
#include "desktop/platform_ui.h"

class QListWidget;
class QLineEdit;

namespace velta {

// "ユーザー追加": the member directory window. Fixed size, centred on the
// screen. Name list ListBox1 and address list ListBox2 (no tab stops), name
// line Edit1 and address line Edit2 (Enter in either acts as "追加"),
// "追加" Button1, "挿入" Button2, "削除" Button3, "終了" Button4.
//
// Every opening reads "user.dat" and "addr.dat" of `folder` afresh; a read
// failure is shown and the window goes on with what could be read. "終了",
// the close box and Escape save the user's edits into the files as they
// are then (UserDirectoryLogic::Save), and write nothing without edits;
// when saving fails the error is shown with the choice to discard the
// edits and close, or to stay. The main window creates it at program start
// and shows it with exec() from "ユーザー追加(&U)".
//
// `ui` and `file_system` must outlive the dialog.
class TForm4 : public QDialog {
 public:
  TForm4(const std::filesystem::path& folder, PlatformUi& ui,
         QWidget* parent = nullptr,
         FileSystem& file_system = FileSystem::Default());

  const UserDirectoryLogic& Logic() const { return logic_; }

  // "終了": saves and closes; after a failure, closes only when the user
  // chooses to discard the edits.
  void Finish();
  // Closing by the close box or Escape does the same as "終了".
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void AddPair();
  void InsertPair();
  void DeletePair();
  // Shows the outcome of an edit: empties the edit lines or explains the
  // refusal.
  void Conclude(UserDirectoryLogic::Outcome outcome);
  void ShowLists(std::optional<int> select_row);
  std::optional<size_t> SelectedName() const;

  PlatformUi& ui_;
  UserDirectoryLogic logic_;
  QListWidget* names_;
  QListWidget* addresses_;
  QLineEdit* name_edit_;
  QLineEdit* address_edit_;
};

// Asked after the reason when the edits could not be saved.
inline constexpr char kMembersNotSavedQuestion[] =
    "変更を保存できませんでした。変更を破棄して閉じますか？";

}  // namespace velta

#endif  // VELTA_CLIENT_MEMBERS_USER_DIRECTORY_DIALOG_H_
