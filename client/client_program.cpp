#include "client/client_program.h"

#include <QApplication>

#include "client/about_box.h"
#include "client/detail_note_dialog.h"
#include "client/help_window.h"
#include "client/main_window.h"
#include "client/month_deletion_dialog.h"
#include "client/settings_dialog.h"
#include "client/user_directory_dialog.h"

namespace velta {

ClientProgram::ClientProgram(const ClientOptions& options)
    : options_(options) {}

ClientProgram::~ClientProgram() {
  // The tray and the guard refer to the main window; they go first.
  single_instance_.reset();
  tray_.reset();
  tray_menu_.reset();
  help_.reset();
  form1_.reset();
}

bool ClientProgram::Start() {
  PlatformUi& ui = *options_.ui;
  form1_ =
      std::make_unique<TForm1>(options_.folder, *options_.store, ui, loop_);

  if (options_.single_instance) {
    single_instance_ = std::make_unique<TSingleInstance>();
    single_instance_->SetUniqueName(kSingleInstanceName);
    single_instance_->SetDupInstAction(diActivateFirst);
    single_instance_->SetMainWindow(form1_.get());
    if (!single_instance_->Check()) return false;
  }

  // The remaining windows in their order. The entry input (TForm2) and
  // modification (TForm3) dialogs come here, the month overview (TForm5)
  // after the user directory and the telegram window (TForm8) after the
  // month deletion; each binds its TForm1 hook.
  about_ = new TOKBottomDlg(form1_.get());
  form4_ = new TForm4(options_.folder, ui, form1_.get());
  form6_ = new TForm6(options_.folder, ui, form1_.get());
  form9_ = new TForm9(form1_->Maintenance(), ui, form1_.get());
  form10_ = new TForm10(form1_->Settings(), *options_.store, ui, form1_.get());
  help_ = std::make_unique<HelpWindow>();

  MainWindowDialogs dialogs;
  dialogs.about = about_;
  dialogs.user_directory = form4_;
  dialogs.month_deletion = form9_;
  dialogs.settings = form10_;
  dialogs.help = help_.get();
  form1_->SetDialogs(dialogs);

  tray_menu_ = std::make_unique<QMenu>();
  QAction* exit = tray_menu_->addAction(QString::fromUtf8(kTrayExitCaption));
  QObject::connect(exit, &QAction::triggered, form1_.get(),
                   [this] { form1_->close(); });
  if (options_.tray_icon) {
    tray_ = std::make_unique<TIconTray>();
    tray_->SetRBtnPopupMenu(tray_menu_.get());
    tray_->OnDblClick = [this] { form1_->RestoreFromTray(); };
    // A shell that refuses the icon is reported; the window stays usable
    // (put away, it is minimised instead).
    form1_->Guard([this] {
      tray_->SetHint(QString::fromUtf8(kTrayHint));
      tray_->SetIcon(QApplication::windowIcon());
      tray_->Loaded(form1_.get());
    });
  }

  form1_->show();
  return true;
}

}  // namespace velta
