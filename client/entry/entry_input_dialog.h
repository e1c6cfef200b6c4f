#ifndef VELTA_CLIENT_ENTRY_ENTRY_INPUT_DIALOG_H_
#define VELTA_CLIENT_ENTRY_ENTRY_INPUT_DIALOG_H_

#include <QDialog>
#include <filesystem>

#include "client/entry/entry_input_logic.h"
#include "desktop/platform_ui.h"

class QCheckBox;
class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velta {

// "入力画面": adds one schedule entry for one member on the day the main
// window shows. Member name ComboBox1 (drop-down with free text, items from
// "user.dat"), entry text Edit1 (Enter runs "反映"), the six quick-fill
// buttons of a tool bar (each appends its word), "反映" Button1 and the
// "連携する" check box CheckBox1. Escape closes without adding anything.
// The day the entry is for shows above the fields.
//
// The main window creates it at program start (the member names are read
// then, and again at every activation) and opens it with OpenForDay. Bind
// Logic().SendChange to the main window's SendChange.
//
// All references must outlive the dialog.
class TForm2 : public QDialog {
 public:
  TForm2(ScheduleViews& views, ScheduleReloader& reloader,
         const TClientSettings& settings, EventLoop& loop,
         const std::filesystem::path& folder, PlatformUi& ui,
         QWidget* parent = nullptr,
         FileSystem& file_system = FileSystem::Default());

  EntryInputLogic& Logic() { return logic_; }

  // Sets the month and day fields and clears the entry text; the member
  // name stays. Then shows the dialog modally until it closes.
  void OpenForDay(int month, int day);
  // The first half of OpenForDay, for a caller that shows the dialog itself.
  void PrepareForDay(int month, int day);

  // "反映".
  void Apply();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void RefreshMemberNames();
  void QuickFill(const char* word);
  // Copies the logic's state into the widgets.
  void ShowState();

  PlatformUi& ui_;
  EntryInputLogic logic_;
  QLabel* day_label_;
  QComboBox* member_box_;
  QLineEdit* entry_edit_;
  QPushButton* apply_button_;
  QCheckBox* linked_box_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_ENTRY_ENTRY_INPUT_DIALOG_H_
