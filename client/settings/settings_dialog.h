#ifndef VELTA_CLIENT_SETTINGS_SETTINGS_DIALOG_H_
#define VELTA_CLIENT_SETTINGS_SETTINGS_DIALOG_H_

#include <QDialog>
#include <filesystem>

#include "client/settings/client_settings.h"
#include "desktop/platform_ui.h"

class QKeyEvent;
class QLineEdit;
class QPushButton;

namespace velta {

class TForm11;

// "環境設定": edits the server group. Fixed size, centred on the screen.
// Fields Edit1 to Edit5 (server name, user name, user address, port, shared
// folder) are filled each time the dialog opens; "参照..." (Button4) picks
// the shared folder. "反映" (Button1) checks the shared folder (a folder that
// cannot be used is reported and the dialog stays open, nothing saved), then
// applies and saves; "終了" (Button2) and Esc close without saving, "高度な
// 設定" (Button3) opens the advanced dialog, which this dialog owns.
//
// `settings`, `store` and `ui` must outlive the dialog. The main window shows
// it with exec() and may set the caption "初期設定" for the first start.
class TForm10 : public QDialog {
 public:
  TForm10(TClientSettings& settings, SettingsStore& store, PlatformUi& ui,
          QWidget* parent = nullptr);

  TForm11* Advanced() const { return advanced_; }
  // The shared folder of this run, proposed while none is saved.
  void SetFolderInUse(const std::filesystem::path& folder) {
    folder_in_use_ = folder;
  }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Apply();
  void OpenAdvanced();
  void BrowseFolder();

  TClientSettings& settings_;
  SettingsStore& store_;
  PlatformUi& ui_;
  QLineEdit* edit1_;
  QLineEdit* edit2_;
  QLineEdit* edit3_;
  QLineEdit* edit4_;
  QLineEdit* edit5_;
  std::filesystem::path folder_in_use_;
  TForm11* advanced_;
};

// Centres `dialog` on its screen.
void CenterOnScreen(QWidget* dialog);

// True for an Enter that reached a settings dialog from one of its fields:
// the dialogs have no default button, so it does nothing. (A focused button
// takes Enter itself and is pressed.)
bool IsUnhandledEnter(const QKeyEvent* event);

}  // namespace velta

#endif  // VELTA_CLIENT_SETTINGS_SETTINGS_DIALOG_H_
