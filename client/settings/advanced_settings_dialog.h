#ifndef VELTA_CLIENT_SETTINGS_ADVANCED_SETTINGS_DIALOG_H_
#define VELTA_CLIENT_SETTINGS_ADVANCED_SETTINGS_DIALOG_H_

#include <QDialog>

#include "client/settings/client_settings.h"
#include "desktop/platform_ui.h"

class QLineEdit;

namespace velta {

// "高度な設定": edits the link group. Sizeable, centred on the screen,
// headed ">他マシンとの連携<". Fields Edit1 to Edit3 (path, address, port)
// are filled each time the dialog opens; "反映" (Button1) applies and saves,
// "終了" (Button2) and Esc close without saving, "参照" (Button3, not in the
// tab chain) puts the folder of a chosen "velta.lst" into Edit1.
//
// `settings`, `store` and `ui` must outlive the dialog.
class TForm11 : public QDialog {
 public:
  TForm11(TClientSettings& settings, SettingsStore& store, PlatformUi& ui,
          QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Apply();
  void Browse();

  TClientSettings& settings_;
  SettingsStore& store_;
  PlatformUi& ui_;
  QLineEdit* edit1_;
  QLineEdit* edit2_;
  QLineEdit* edit3_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_SETTINGS_ADVANCED_SETTINGS_DIALOG_H_
