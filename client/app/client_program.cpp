#include "client/app/client_program.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QNetworkInformation>
#include <QStatusBar>
#include <QTimer>
#include <functional>
#include <utility>

#include "calendar/widgets/font_family.h"
#include "client/entry/entry_input_dialog.h"
#include "client/common/main_window_texts.h"
#include "client/help/about_box.h"
#include "client/help/help_window.h"
#include "client/main_window/main_window.h"
#include "client/maintenance/month_deletion_dialog.h"
#include "client/members/user_directory_dialog.h"
#include "client/modify/modify_dialog.h"
#include "client/notes/detail_note_dialog.h"
#include "client/overview/month_overview_dialog.h"
#include "client/reading/reading_tools.h"
#include "client/settings/settings_dialog.h"
#include "client/telegram/telegram_form.h"
#include "desktop/program_style.h"
#include "desktop/tray_show_command.h"

namespace velta {

std::optional<QString> AskSharedFolderFirst(TClientSettings& settings,
                                            SettingsStore& store,
                                            PlatformUi& ui) {
  TForm10 dialog(settings, store, ui);
  dialog.setWindowTitle(QString::fromUtf8(kFirstRunCaption));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return QString::fromStdString(settings.shareddir);
}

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

namespace {

// Runs `work` once, after the first paint of the watched widget has been
// handed to the screen.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* watched, std::function<void()> work)
      : QObject(watched), work_(std::move(work)) {
    watched->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] {
        const std::function<void()> work = std::move(work_);
        deleteLater();
        work();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> work_;
};

// The windows follow this long after the start at the latest, should the
// main window not paint (a platform that never exposes it).
constexpr int kWindowsAtLatestMs = 1000;

// Looks up the calendar views' face, by the family it is drawn with, on the
// picture thread while the main window is built: the font database is
// shared by all threads, the font engines and their glyphs stay with the
// thread that paints the week strip's first picture.
void PrepareCalendarFonts() {
  const QFontMetrics metrics(
      QFont(InstalledFamily(QStringLiteral("ＭＳ Ｐゴシック"))));
  metrics.horizontalAdvance(QStringLiteral("2026年9月25日 (金) 予定"));
}

}  // namespace

bool ClientProgram::Start() {
  PlatformUi& ui = *options_.ui;
  InstallProgramStyle();
  pictures_ = std::make_unique<PictureWorker>();
  pictures_->Post(&PrepareCalendarFonts);
  form1_ = std::make_unique<TForm1>(options_.folder, *options_.store, ui, loop_,
                                    nullptr, options_.list_ahead);

  if (options_.single_instance) {
    single_instance_ = std::make_unique<TSingleInstance>();
    single_instance_->SetUniqueName(kSingleInstanceName);
    single_instance_->SetDupInstAction(diActivateFirst);
    single_instance_->SetMainWindow(form1_.get());
    if (!single_instance_->Check()) return false;
  }

  // The main window's hooks reach the other windows through their
  // accessors, which create them when they do not exist yet.
  TForm1* form1 = form1_.get();
  form1->SetEntryDialogOpener(
      [this](int month, int day) { EntryInput()->OpenForDay(month, day); });
  form1->SetModifyDialogOpener([this, form1] {
    if (form1->WindowClosing()) return;
    const TWeeklyCalendar& week = form1->WeekStrip();
    ModifyDialog()->OpenForDay(week.Month(), week.Day());
  });
  form1->SetMonthOverviewOpener([this, form1] {
    if (!form1->WindowClosing()) MonthOverview()->exec();
  });
  form1->SetTelegramOpener([this] { Telegrams()->exec(); });
  form1->SetDialogSource([this] { CreateWindows(); });
  {
    // The day menu, Enter on a day, note marks, search, printing and CSV;
    // the note marks are part of the first paint.
    reading_tools_ = new ReadingTools(*form1, ui, options_.folder);
    reading_tools_->OpenEntry = [this](int month, int day) {
      EntryInput()->OpenForDay(month, day);
    };
    reading_tools_->OpenModify = [this, form1] {
      const TWeeklyCalendar& week = form1->WeekStrip();
      ModifyDialog()->OpenForDay(week.Month(), week.Day());
    };
    reading_tools_->OpenNote = [this](int year, int month, int day) {
      DetailNotes()->OpenForDate(year, month, day);
    };
    reading_tools_->Install();
  }

  tray_menu_ = std::make_unique<QMenu>();
  QAction* exit = tray_menu_->addAction(QString::fromUtf8(kTrayExitCaption));
  QObject::connect(exit, &QAction::triggered, form1_.get(),
                   [this] { form1_->close(); });
  if (options_.tray_icon) {
    tray_ = std::make_unique<TIconTray>();
    tray_->SetRBtnPopupMenu(tray_menu_.get());
    AddTrayShowCommand(*tray_, tray_menu_.get(),
                       [this] { form1_->RestoreFromTray(); });
    // A shell that refuses the icon is reported; the window stays usable
    // (put away, it is minimised instead).
    form1_->Guard([this] {
      tray_->SetHint(QString::fromUtf8(kTrayHint));
      tray_->SetIcon(QApplication::windowIcon());
      tray_->Loaded(form1_.get());
    });
  }

  // What the first picture does not need waits until it is on the screen.
  new AfterFirstPaint(form1->MonthlyCalendar1(), [this] { CreateWindows(); });
  QTimer::singleShot(kWindowsAtLatestMs, form1, [this] { CreateWindows(); });
  form1_->PaintWeekStripAhead(*pictures_);
  form1_->show();
  // The first activation runs even where nothing activates the window (no
  // window manager, or a focus-stealing guard): it opens the connection.
  QTimer::singleShot(0, form1, [form1] {
    if (!form1->isActiveWindow() && !form1->WindowClosing()) {
      form1->Activated();
    }
  });
  return true;
}

void ClientProgram::CreateWindows() {
  if (windows_created_ || !form1_) return;
  windows_created_ = true;
  pictures_.reset();  // the week strip's picture is taken or under way
  PlatformUi& ui = *options_.ui;
  TForm1* form1 = form1_.get();
  form2_ = new TForm2(form1->Views(), form1->Reloader(), form1->Settings(),
                      loop_, options_.folder, ui, form1);
  form2_->Logic().SendChange = [form1](const ListChange& change,
                                       const LineList& before) {
    form1->SendChange(change, before);
  };
  form2_->Logic().WritesProposal = [form1] { return form1->WritesProposal(); };
  form3_ = new TForm3(options_.folder, ui, form1);
  about_ = new TOKBottomDlg(form1);
  form4_ = new TForm4(options_.folder, ui, form1);
  form5_ = new TForm5(options_.folder, ui, form1);
  form6_ = new TForm6(options_.folder, ui, form1);
  BindModifyDialog();
  BindMonthOverview();
  reading_tools_->AttachOverview(form5_);
  form9_ = new TForm9(form1->Maintenance(), ui, form1);
  TelegramFormOptions telegram_options;
  telegram_options.listen_port = options_.telegram_port;
  form8_ = new TForm8(
      form1->Settings(), options_.folder, loop_, ui,
      [form1](const QString& text) {
        form1->SetStatusText(0, text.toStdString());
      },
      form1, telegram_options);
  if (!form8_->ListenerError().isEmpty()) {
    // Field 0 is rewritten by the connection; this note stays beside it.
    auto* note = new QLabel(form8_->ListenerError(), form1);
    note->setObjectName("TelegramListenerNote");
    form1->statusBar()->addPermanentWidget(note);
  }
  // A network that comes back is tried at once, not after the delay.
  if (QNetworkInformation::loadBackendByFeatures(
          QNetworkInformation::Feature::Reachability)) {
    QObject::connect(
        QNetworkInformation::instance(),
        &QNetworkInformation::reachabilityChanged, form1,
        [form1](QNetworkInformation::Reachability reachability) {
          if (reachability == QNetworkInformation::Reachability::Online ||
              reachability == QNetworkInformation::Reachability::Site ||
              reachability == QNetworkInformation::Reachability::Local) {
            form1->RetryConnectionNow();
          }
        });
  }
  form10_ = new TForm10(form1->Settings(), *options_.store, ui, form1);
  form10_->SetFolderInUse(options_.folder);
  help_ = std::make_unique<HelpWindow>();

  MainWindowDialogs dialogs;
  dialogs.about = about_;
  dialogs.user_directory = form4_;
  dialogs.month_deletion = form9_;
  dialogs.settings = form10_;
  dialogs.help = help_.get();
  form1->SetDialogs(dialogs);
}

#define VELTA_WINDOW_ACCESSOR(Type, Name, member) \
  Type* ClientProgram::Name() {                   \
    CreateWindows();                              \
    return member;                                \
  }
VELTA_WINDOW_ACCESSOR(TForm2, EntryInput, form2_)
VELTA_WINDOW_ACCESSOR(TForm3, ModifyDialog, form3_)
VELTA_WINDOW_ACCESSOR(TForm4, UserDirectory, form4_)
VELTA_WINDOW_ACCESSOR(TForm5, MonthOverview, form5_)
VELTA_WINDOW_ACCESSOR(TForm6, DetailNotes, form6_)
VELTA_WINDOW_ACCESSOR(TForm9, MonthDeletion, form9_)
VELTA_WINDOW_ACCESSOR(TForm8, Telegrams, form8_)
VELTA_WINDOW_ACCESSOR(TForm10, SettingsDialog, form10_)
VELTA_WINDOW_ACCESSOR(TOKBottomDlg, AboutBox, about_)
VELTA_WINDOW_ACCESSOR(HelpWindow, Help, help_.get())
#undef VELTA_WINDOW_ACCESSOR

void ClientProgram::BindModifyDialog() {
  TForm1* form1 = form1_.get();
  TForm3* form3 = form3_;
  form3->OnReloadWeekStrip = [form1] { form1->Reloader().ReloadWeekStrip(); };
  form3->OnSendChange = [form1](const ListChange& change,
                                const LineList& before) {
    form1->SendChange(change, before);
  };
  form3->Logic().WritesProposal = [form1] { return form1->WritesProposal(); };
  form1->AddBroadcastListener(
      [form3](const LineList& lines) { form3->ReplaceFullList(lines); });
}

void ClientProgram::BindMonthOverview() {
  TForm1* form1 = form1_.get();
  TForm5* form5 = form5_;
  TForm6* form6 = form6_;
  form5->SetHolidayLaw(form1->HolidayLaw());
  form1->AddHolidayLawListener(
      [form5](THolidayLaw law) { form5->SetHolidayLaw(law); });
  form1->AddBroadcastListener(
      [form5](const LineList& lines) { form5->CopyList(lines); });
  form5->OnOpenNote = [form6](int year, int month, int day) {
    form6->OpenForDate(year, month, day);
  };
}

}  // namespace velta
