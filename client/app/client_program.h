#ifndef VELTA_CLIENT_APP_CLIENT_PROGRAM_H_
#define VELTA_CLIENT_APP_CLIENT_PROGRAM_H_

#include <QMenu>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "calendar/widgets/picture_worker.h"
#include "client/common/schedule_reloader.h"
#include "client/settings/client_settings.h"
#include "client/settings/settings_store.h"
#include "desktop/font_configuration.h"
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
class ReadingTools;

inline constexpr char kSingleInstanceName[] = "Tydpk114";
inline constexpr char kTrayHint[] = "velta";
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
  // "velta.lst" read ahead (ReadListAhead) for the main window's first
  // load; when invalid, the window reads it itself.
  std::shared_future<SharedDayList> list_ahead;
};

// What the program starts ahead, each on a thread of its own: the font
// configuration, which must be waited for (WaitForFonts) before the first
// window, and "velta.lst" of the shared folder, read and indexed for the
// options' list_ahead (ReadList, or the constructor given the folder).
struct StartAhead {
  StartAhead() = default;
  explicit StartAhead(const std::filesystem::path& folder)
      : list(ReadListAhead(folder)) {}
  void ReadList(const std::filesystem::path& folder) {
    list = ReadListAhead(folder);
  }
  void WaitForFonts() { fonts.Wait(); }

  FontConfigurationLoader fonts;
  std::shared_future<SharedDayList> list;
};

// The first start, before anything reads a shared file: "環境設定" opens
// captioned "初期設定" with `settings` (as loaded from `store`) until the
// member applies a usable shared folder (returned; the settings are saved)
// or closes it (nothing). Needs a QApplication.
std::optional<QString> AskSharedFolderFirst(TClientSettings& settings,
                                            SettingsStore& store,
                                            PlatformUi& ui);

// The client program: its windows, created once in their order, the
// single-instance guard and the tray icon. Needs a QApplication.
class ClientProgram {
 public:
  // `options.store` and `options.ui` must outlive the program.
  explicit ClientProgram(const ClientOptions& options);
  ~ClientProgram();

  // Creates the main window and the tray icon and shows the main window;
  // the other windows follow right after its first paint, or earlier on
  // first use. Returns false when another copy of the program runs: that
  // copy has been asked to come forward and this one should end.
  bool Start();

  TForm1* MainWindow() const { return form1_.get(); }
  // The other windows, created on first use when they do not exist yet.
  TForm2* EntryInput();
  TForm3* ModifyDialog();
  TForm4* UserDirectory();
  TForm5* MonthOverview();
  TForm6* DetailNotes();
  TForm9* MonthDeletion();
  TForm8* Telegrams();
  TForm10* SettingsDialog();
  TOKBottomDlg* AboutBox();
  HelpWindow* Help();
  TIconTray* Tray() const { return tray_.get(); }

 private:
  // Creates the windows that are not shown at start, in their order, once.
  void CreateWindows();
  // The hooks of the modification dialog and the month overview on the
  // main window.
  void BindModifyDialog();
  void BindMonthOverview();

  ClientOptions options_;
  QtEventLoop loop_;
  // Paints the calendar views of the first picture while the window is
  // built; gone once the other windows exist.
  std::unique_ptr<PictureWorker> pictures_;
  std::unique_ptr<TForm1> form1_;
  bool windows_created_ = false;
  ReadingTools* reading_tools_ = nullptr;  // child of the main window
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
