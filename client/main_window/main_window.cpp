/*
 * Builds the main window around the day, month and week-strip views, with menus, a toolbar and a
 * two-field status bar. It wires the views, the connection, the session, the reloader, the change
 * tracker and the maintenance commands together through callbacks. The constructor builds the
 * widgets in a fixed order, starts a one-second timer, applies the stored holiday law, and then
 * tells the reloader the window exists. Menu and toolbar handlers run through Guard. The
 * destructor unhooks the connection's handlers, which capture this window, before closing it.
 */
#include "client/main_window/main_window.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/common/main_window_texts.h"
#include "client/help/about_box.h"
#include "client/main_window/holiday_law_setting.h"
#include "client/maintenance/month_deletion_dialog.h"
#include "client/members/user_directory_dialog.h"
#include "desktop/run_guarded.h"

namespace velta {
namespace {

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
constexpr int kTimerIntervalMs = 1000;
// The font the window layouts name; Qt draws it with a Japanese Gothic.
constexpr char kLayoutFontFace[] = "ＭＳ Ｐゴシック";
constexpr int kLayoutFontHeight = -12;
constexpr int kLayoutRokuyoHeight = -13;
constexpr TColor kNeighborColor = 0xAEAEAE;

}  // namespace

TForm1::TForm1(std::filesystem::path folder, SettingsStore& store,
               PlatformUi& ui, EventLoop& loop, QWidget* parent,
               std::shared_future<SharedDayList> list_ahead)
    : QMainWindow(parent),
      folder_(std::move(folder)),
      store_(store),
      ui_(ui),
      connection_(loop),
      reloader_(views_, folder_),
      tracker_(loop),
      logic_(views_, *this, settings_, store_, connection_),
      session_(connection_, reloader_, *this),
      snapshot_(folder_),
      maintenance_(folder_),
      commands_(maintenance_, ui_, this) {
  // The list is read and indexed while the widgets are built.
  reloader_.Prefetch(std::move(list_ahead));
  maintenance_.WritesProposal = [this] { return WritesProposal(); };
  setObjectName("Form1");
  setWindowTitle(QString::fromUtf8(kMainWindowCaption));
  // BuildMenus must come before BuildToolBar: it assigns changing_actions_, and BuildToolBar
  // appends to it. BindViews needs the widgets, so it comes after them.
  BuildViews();
  BuildMenus();
  BuildToolBar();
  BuildStatusBar();
  BindViews();
  resize(kDefaultWidth, kDefaultHeight);

  // The timer is parented to the window, so Qt deletes it with the window.
  timer_ = new QTimer(this);
  timer_->setObjectName("Timer1");
  timer_->setInterval(kTimerIntervalMs);
  connect(timer_, &QTimer::timeout, this, &TForm1::TimerTick);
  timer_->start();

  // law starts as hlCurrent, the value used if the guarded load does not finish.
  THolidayLaw law = hlCurrent;
  Guard([&] { law = LoadHolidayLaw(store_); });
  logic_.SetHolidayLaw(law);
  {
    // toggled is blocked while the checkbox takes the loaded value, so its handler does not call
    // SetHolidayLaw again for it.
    const QSignalBlocker block(holiday_law_action_);
    holiday_law_action_->setChecked(law == hlClassic);
  }

  // Runs once the views, the menus and the holiday law are set up.
  Guard([this] { reloader_.WindowCreated(); });
  // Field 1 is the narrow, centred status field.
  SetStatusText(1, logic_.RokuyoText());
}

namespace {

// Gives every widget under `widget` its laid-out geometry, from the top down,
// as showing the window does.
void ActivateLayouts(QWidget* widget) {
  // Each parent's layout is activated before its children's, so each child has its size before its
  // own layout runs. Separate windows are skipped.
  if (QLayout* layout = widget->layout()) layout->activate();
  for (QObject* child : widget->children()) {
    auto* inner = qobject_cast<QWidget*>(child);
    if (inner != nullptr && !inner->isWindow()) ActivateLayouts(inner);
  }
}

}  // namespace

void TForm1::PaintWeekStripAhead(PictureWorker& worker) {
  // The window's frame counts in the pane sizes; a platform knows it once
  // the window exists.
  create();
  ensurePolished();
  // What the first resize event does to the panes.
  ApplyPaneSizes();
  // Runs after ApplyPaneSizes, so the layouts start from the pane sizes.
  ActivateLayouts(this);
  // The week strip carries the most text, so it is the one painted on the
  // other thread; this thread paints the rest. The views go on top of the
  // bars, which they never overlap: a paint goes from the bottom up, so the
  // bars are painted first and the week strip is waited for last.
  week_->PaintAhead(worker);
  // raise puts the central widget above its sibling bars in the stacking order.
  centralWidget()->raise();
}

TForm1::~TForm1() {
  // The connection's handlers point into this window.
  connection_.Client().OnConnect = nullptr;
  connection_.Client().OnData = nullptr;
  connection_.Client().OnClose = nullptr;
  connection_.Client().OnError = nullptr;
  connection_.Close();
}

void TForm1::BuildViews() {
  day_->setObjectName("DailyCalendar1");
  month_->setObjectName("MonthlyCalendar1");
  week_->setObjectName("WeeklyCalendar1");

  // The month view starts on Sunday, shows neighbouring months' days and jumps to them, and hides
  // rokuyo. It has its own holiday list, while the week strip and the day view share another.
  TMonthlyCalendar& month = month_->Logic();
  month.SetFirstDayOfWeek(dowSun);
  month.SetNeighborColor(kNeighborColor);
  month.SetDayOfWeekBkColor(clNavy);
  month.SetShowNeighbor(true);
  month.SetNeighborJump(true);
  month.SetAutoResize(true);
  month.SetShowRokuyo(false);
  month.SetHolidayList(MonthViewHolidayList());
  WeekStrip().SetFirstDayOfWeek(dowSun);
  WeekStrip().SetHolidayList(WeekStripHolidayList());
  DayView().SetHolidayList(WeekStripHolidayList());
  for (TCustomCalendarEx* view :
       {static_cast<TCustomCalendarEx*>(&month),
        static_cast<TCustomCalendarEx*>(&WeekStrip()),
        static_cast<TCustomCalendarEx*>(&DayView())}) {
    // All three views get the same face and heights.
    view->Fonts().SetFace(kLayoutFontFace, kLayoutFontHeight,
                          kLayoutRokuyoHeight);
  }

  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* top = new QHBoxLayout;
  top->setSpacing(2);
  top->addWidget(day_);
  // The month view takes the top row's spare width. The top row (stretch 1) takes the spare
  // height, so the week strip keeps its own height.
  top->addWidget(month_, 1);
  column->addLayout(top, 1);
  bottom_pane_ = week_;
  column->addWidget(week_);
  setCentralWidget(central);
}

void TForm1::BuildMenus() {
  // add runs each handler through Guard and returns the action, so callers can keep it.
  auto add = [this](QMenu* menu, const char* caption, auto handler) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    connect(action, &QAction::triggered, this,
            [this, handler] { Guard(handler); });
    return action;
  };

  QMenu* file = menuBar()->addMenu("ﾌｧｲﾙ(&F)");
  QAction* open_list =
      add(file, "ファイルを開く(&O)", [this] { commands_.OpenFile(); });
  add(file, "ファイルを保存(&S)", [this] { commands_.SaveFile(); });
  file->addSeparator();
  // The connection is closed before the window is.
  add(file, "終了(&X)", [this] {
    connection_.Close();
    close();
  });

  QMenu* edit = menuBar()->addMenu("編集(&E)");
  modify_action_ = add(edit, "修正(&S)", [this] {
    if (open_modify_dialog_) open_modify_dialog_();
  });
  QAction* members = add(edit, "ユーザー追加(&U)",
                         [this] { RunDialog(Dialogs().user_directory); });

  QMenu* options = menuBar()->addMenu("オプション(&O)");
  sort_action_ =
      add(options, "ファイルソート(&F)", [this] { commands_.SortFile(); });
  // The sort action is hidden but still built, and it stays listed in changing_actions_.
  sort_action_->setVisible(false);
  QAction* month_deletion = add(options, "月指定データ削除(&D)", [this] {
    RunDialog(Dialogs().month_deletion);
  });
  add(options, "バックアップ作成(&B)", [this] { commands_.CreateBackup(); });
  QAction* unreadable = add(options, "読み取れない行の削除(&R)",
                            [this] { commands_.RemoveUnreadableLines(); });
  // ApplySettings runs once the dialog has returned.
  add(options, "環境設定(&J)", [this] {
    ShowSettingsDialog();
    logic_.ApplySettings();
  });
  options->addSeparator();
  // This action is added directly rather than through add: its handler takes the checked state
  // from toggled and does not run through Guard.
  holiday_law_action_ = options->addAction("祝日を従来の設定リストで表示(&L)");
  holiday_law_action_->setCheckable(true);
  connect(holiday_law_action_, &QAction::toggled, this, [this](bool classic) {
    SetHolidayLaw(classic ? hlClassic : hlCurrent);
  });

  QMenu* telegram = menuBar()->addMenu("電報(&T)");
  telegram_action_ = add(telegram, "発信(&T)", [this] {
    if (open_telegram_) open_telegram_();
  });

  QMenu* help = menuBar()->addMenu("ﾍﾙﾌﾟ(&H)");
  add(help, "目次(&C)", [this] { ShowHelp(3); });
  add(help, "ﾄﾋﾟｯｸの検索(&S)...", [this] { ShowHelp(0x0101); });
  add(help, "ﾍﾙﾌﾟの使い方(&H)", [this] { ShowHelp(4); });
  help->addSeparator();
  add(help, "ﾊﾞｰｼﾞｮﾝ情報(&A)...", [this] { RunDialog(Dialogs().about); });

  modify_action_->setEnabled(false);
  telegram_action_->setEnabled(false);
  // The file opener is listed here as well as the edit and option actions. BuildToolBar later
  // appends the modify button.
  changing_actions_ = {modify_action_, members,    sort_action_,
                       month_deletion, unreadable, open_list};
}

void TForm1::BuildToolBar() {
  QToolBar* bar = addToolBar("ToolBar1");
  bar->setObjectName("ToolBar1");
  bar->setMovable(false);
  // Works like add in BuildMenus, and also sets a tooltip.
  auto button = [this, bar](const char* text, const char* hint, auto handler) {
    QAction* action = bar->addAction(QString::fromUtf8(text));
    action->setToolTip(QString::fromUtf8(hint));
    connect(action, &QAction::triggered, this,
            [this, handler] { Guard(handler); });
    return action;
  };
  button("◀ 前月", "前月の１日に移動", [this] { logic_.PreviousMonth(); });
  button("今日", "今日に移動", [this] { logic_.GoToday(); });
  button("次月 ▶", "次月の１日に移動", [this] { logic_.NextMonth(); });
  bar->addSeparator();
  modify_button_ = button("修正", "予定を修正する", [this] {
    if (open_modify_dialog_) open_modify_dialog_();
  });
  overview_button_ = button("月一覧", "月予定一覧表示", [this] {
    if (open_month_overview_) open_month_overview_();
  });
  modify_button_->setEnabled(false);
  overview_button_->setEnabled(false);
  // The modify button joins changing_actions_ beside the modify menu item; the overview button
  // does not.
  changing_actions_.push_back(modify_button_);
  bar->addSeparator();

  year_box_ = new QSpinBox(bar);
  year_box_->setObjectName("SpinEdit1");
  // Starts at the first navigable year and month 1.
  year_box_->setRange(kFirstNavigableYear, kLastNavigableYear);
  year_box_->setValue(kFirstNavigableYear);
  month_box_ = new QSpinBox(bar);
  month_box_->setObjectName("SpinEdit2");
  month_box_->setRange(1, 12);
  month_box_->setValue(1);
  jump_button_ = new QPushButton("JUMP", bar);
  jump_button_->setObjectName("JumpButton");
  bar->addWidget(year_box_);
  bar->addWidget(new QLabel(" 年 ", bar));
  bar->addWidget(month_box_);
  bar->addWidget(new QLabel(" 月 ", bar));
  bar->addWidget(jump_button_);
  connect(jump_button_, &QPushButton::clicked, this,
          [this] { Guard([this] { logic_.Jump(); }); });
  for (QWidget* widget :
       {static_cast<QWidget*>(year_box_), static_cast<QWidget*>(month_box_),
        static_cast<QWidget*>(jump_button_)}) {
    // Installed so that this window's eventFilter sees these three widgets' events before they do.
    widget->installEventFilter(this);
  }
}

void TForm1::BuildStatusBar() {
  for (int field = 0; field < 2; ++field) {
    status_fields_[field] = new QLabel(statusBar());
    status_fields_[field]->setFrameShape(QFrame::Panel);
    status_fields_[field]->setFrameShadow(QFrame::Sunken);
    statusBar()->addWidget(status_fields_[field]);
  }
  statusBar()->setSizeGripEnabled(true);
  status_fields_[0]->setFixedWidth(400);
  // Field 1 receives the rokuyo text from the constructor.
  status_fields_[1]->setFixedWidth(50);
  status_fields_[1]->setAlignment(Qt::AlignCenter);
}

void TForm1::BindViews() {
  // All three views send a day change to logic_ in the same way.
  auto day_change = [this](int32_t y, uint8_t m, uint8_t d) {
    logic_.HandleDayChange(y, m, d);
  };
  auto report = [this](const std::exception& error) {
    ReportException(ui_, this, error.what());
  };
  for (CalendarWidget* view : {static_cast<CalendarWidget*>(month_),
                               static_cast<CalendarWidget*>(week_),
                               static_cast<CalendarWidget*>(day_)}) {
    view->Calendar().OnDayChange = day_change;
    view->OnError = report;
  }
  month_->OnDblClick = [this] { OpenEntryDialog(); };
  week_->OnDblClick = [this] { OpenEntryDialog(); };
  auto escape = [this](char32_t& key) {
    // 0x1B is Escape. Setting key to 0 consumes it, and then the window hides to the tray.
    if (key != 0x1B) return;
    key = 0;
    HideToTray();
  };
  month_->OnKeyPress = escape;
  week_->OnKeyPress = escape;

  BindSession();
  // After the session's handlers are bound, the connection's events go to session_, each run
  // through Guard.
  connection_.RouteEventsTo(
      session_,
      [this](const std::function<void()>& handler) { Guard(handler); });
  session_.MemberName = [this] { return settings_.usename; };
  // A zero-delay single shot with this window as context runs the work after the current event is
  // handled. It does not run at all once the window is gone.
  session_.Defer = [this](std::function<void()> work) {
    QTimer::singleShot(0, this, [this, work] { Guard(work); });
  };
  reloader_.OnListCopied = [this](const LineList& lines) {
    // The tracker sees each loaded list before the broadcast listeners do.
    tracker_.ListLoaded(lines);
    for (const auto& listener : broadcast_listeners_) listener(lines);
  };
  session_.OnChangeRefused = [this](const ListChange& change,
                                    const std::string& why) {
    // The refused change leaves the tracker even while the window is closing; only the warning is
    // skipped then.
    tracker_.Forget(change);
    if (!closing_) {
      ui_.Warning(this, QString::fromStdString(RefusedMessage(
                            DescribeChange(change), why)));
    }
  };
  tracker_.OnNotArrived = [this](const std::string& description) {
    if (!closing_)
      ui_.Warning(this, QString::fromStdString(NotArrivedMessage(description)));
  };
  reloader_.OnMalformedLines = [this](const std::string& message) {
    ui_.Warning(this, QString::fromStdString(message));
  };
  // The order must match MaintenanceViews: week-strip lines, reload the week strip, reload the
  // views, show lines, then send a change.
  commands_.views = MaintenanceViews{
      [this] { return WeekStrip().SpecialDayList(); },
      [this] { reloader_.ReloadWeekStrip(); },
      [this] { reloader_.MaintenanceDone(); },
      [this](const LineList& lines) { reloader_.ShowOpenedLines(lines); },
      [this](const ListChange& change, const LineList& before) {
        SendChange(change, before);
      }};
}

}  // namespace velta
