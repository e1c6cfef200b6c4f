#ifndef VELTA_CLIENT_APP_CLIENT_PROGRAM_H_
#define VELTA_CLIENT_APP_CLIENT_PROGRAM_H_

#include <QMenu>
#include <filesystem>
#include <memory>
#include <string>

#include "client/settings/client_settings.h"
#include "client/settings/settings_store.h"
#include "desktop/platform_ui.h"
#include "desktop/qt_event_loop.h"
#include "desktop/single_instance.h"
#include "desktop/tray_icon.h"

namespace velta {

class HelpWindow;
class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm9;
class TForm8;
class TForm10;
class TOKBottomDlg;

inline constexpr char kSingleInstanceName[] = "Tydpk114";
inline constexpr char kTrayHint[] = "Korimo";
inline constexpr char kTrayExitCaption[] = "終了(&E)";

// How the client starts; the program fills it from its command line, tests
// from their fixtures.
struct ClientOptions {
  std::filesystem::path folder;  // the working (shared) folder
  SettingsStore* store = nullptr;
  PlatformUi* ui = nullptr;
  bool single_instance = true;
  // A tray icon; tests run without one (a window put away is minimised).
  bool tray_icon = true;
  // The port telegrams are received on ("9821"); tests choose a free one.
  std::string telegram_port = "9821";
};

// The client program: its windows, created once in their order, the
// single-instance guard and the tray icon. Needs a QApplication.
class ClientProgram {
 public:
  // `options.store` and `options.ui` must outlive the program.
  explicit ClientProgram(const ClientOptions& options);
  ~ClientProgram();

  // Creates the windows and the tray icon and shows the main window.
  // Returns false when another copy of the program runs: that copy has been
  // asked to come forward and this one should end.
  bool Start();

  TForm1* MainWindow() const { return form1_.get(); }
  TForm2* EntryInput() const { return form2_; }
  TForm3* ModifyDialog() const { return form3_; }
  TForm4* UserDirectory() const { return form4_; }
  TForm5* MonthOverview() const { return form5_; }
  TForm6* DetailNotes() const { return form6_; }
  TForm9* MonthDeletion() const { return form9_; }
  TForm8* Telegrams() const { return form8_; }
  TForm10* SettingsDialog() const { return form10_; }
  TOKBottomDlg* AboutBox() const { return about_; }
  HelpWindow* Help() const { return help_.get(); }
  TIconTray* Tray() const { return tray_.get(); }

 private:
  // The hooks of the modification dialog and the month overview on the
  // main window.
  void BindModifyDialog();
  void BindMonthOverview();

  ClientOptions options_;
  QtEventLoop loop_;
  std::unique_ptr<TForm1> form1_;
  // Dialogs are children of the main window, destroyed with it.
  TForm2* form2_ = nullptr;
  TForm3* form3_ = nullptr;
  TOKBottomDlg* about_ = nullptr;
  TForm4* form4_ = nullptr;
  TForm5* form5_ = nullptr;
  TForm6* form6_ = nullptr;
  TForm9* form9_ = nullptr;
  TForm8* form8_ = nullptr;
  TForm10* form10_ = nullptr;
  std::unique_ptr<HelpWindow> help_;
  std::unique_ptr<QMenu> tray_menu_;
  std::unique_ptr<TIconTray> tray_;
  std::unique_ptr<TSingleInstance> single_instance_;
};

}  // namespace velta

#endif  // VELTA_CLIENT_APP_CLIENT_PROGRAM_H_
