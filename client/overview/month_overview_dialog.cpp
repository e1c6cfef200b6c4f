/*
 * Builds the month overview window: five WeeklyCalendarWidget strips at fixed positions, a thin
 * splitter frame, and a bottom bar with navigation buttons and the year. The constructor gathers
 * the strips' logic objects into a MonthOverviewLogic that handles month navigation. Each button
 * goes through Navigate, which runs one logic step under RunGuarded and then refreshes the year
 * label. Showing the window centres it and moves to the current month. A double-click on a strip
 * asks the logic for the clicked day, calls OnOpenNote, and then returns to the current month.
 */
#include "client/overview/month_overview_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QShowEvent>
#include <exception>

#include "client/settings/settings_dialog.h"
#include "desktop/run_guarded.h"

namespace velta {
namespace {

constexpr int kClientWidth = 689;
constexpr int kClientHeight = 453;
// The bar starts at 453 - 41 = 412, exactly where the lower strips end (275 + 137).
constexpr int kBottomBarHeight = 41;

struct StripPlace {
  const char* name;
  QRect geometry;
};

// Strip 1 to 5 in reading order: one full-width strip on top, then the
// left pair and the right pair on either side of the splitter.
constexpr std::array<StripPlace, MonthOverviewLogic::kStripCount> kStrips = {{
    {"WeeklyCalendar5", QRect(1, 1, 687, 135)},
    {"WeeklyCalendar1", QRect(1, 137, 335, 137)},
    {"WeeklyCalendar2", QRect(1, 275, 335, 137)},
    {"WeeklyCalendar3", QRect(339, 137, 347, 137)},
    {"WeeklyCalendar4", QRect(339, 275, 347, 137)},
}};
constexpr QRect kSplitter(336, 137, 3, 275);

QPushButton* MakeButton(const QString& caption, const char* object_name) {
  auto* button = new QPushButton(caption);
  button->setObjectName(object_name);
  // Not auto-default, so none of the bar's buttons becomes the dialog's default button.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TForm5::TForm5(const std::filesystem::path& folder, PlatformUi& ui,
               QWidget* parent, FileSystem& file_system)
    : QDialog(parent), ui_(ui) {
  setObjectName("Form5");
  setWindowTitle(QStringLiteral("月予定一覧"));
  setFixedSize(kClientWidth, kClientHeight);

  MonthOverviewLogic::Strips logic_strips;
  for (int i = 0; i < MonthOverviewLogic::kStripCount; ++i) {
    auto* strip = new WeeklyCalendarWidget(this);
    strip->setObjectName(kStrips[i].name);
    strip->setGeometry(kStrips[i].geometry);
    ConfigureOverviewStrip(strip->Logic());
    // i is captured by value, so each strip reports its own index to OpenNote.
    strip->OnDblClick = [this, i] { OpenNote(i); };
    strip->OnError = [this](const std::exception& error) {
      ReportException(ui_, this, error.what());
    };
    strips_[i] = strip;
    // The pointers refer to logic objects owned by the strips, which are children of this dialog
    // and therefore live as long as it does.
    logic_strips[i] = &strip->Logic();
  }
  auto* splitter = new QFrame(this);
  splitter->setObjectName("Splitter1");
  splitter->setGeometry(kSplitter);

  auto* bar = new QWidget(this);
  bar->setObjectName("Panel1");
  bar->setGeometry(0, kClientHeight - kBottomBarHeight, kClientWidth,
                   kBottomBarHeight);
  QPushButton* previous = MakeButton(QStringLiteral("前の月へ"), "Button1");
  QPushButton* current = MakeButton(QStringLiteral("当月へ"), "Button2");
  QPushButton* next = MakeButton(QStringLiteral("次の月へ"), "Button3");
  QPushButton* close = MakeButton(QStringLiteral("閉じる"), "Button4");
  QFont year_font = font();
  year_font.setPixelSize(19);
  year_label_ = new QLabel;
  year_label_->setObjectName("Label1");
  year_label_->setFont(year_font);
  year_label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The minimum width fits a five-digit year, so the label does not resize as the year changes.
  year_label_->setMinimumWidth(
      QFontMetrics(year_font).horizontalAdvance(QStringLiteral("00000")));
  auto* year_unit = new QLabel(QStringLiteral("年"));
  year_unit->setObjectName("Label2");
  year_unit->setFont(year_font);

  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(8, 4, 8, 6);
  row->addWidget(previous);
  row->addWidget(current);
  row->addWidget(next);
  row->addSpacing(16);
  row->addWidget(year_label_);
  row->addWidget(year_unit);
  row->addStretch();
  row->addWidget(close);

  connect(previous, &QPushButton::clicked, this, &TForm5::PreviousMonth);
  connect(current, &QPushButton::clicked, this, &TForm5::CurrentMonth);
  connect(next, &QPushButton::clicked, this, &TForm5::NextMonth);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  // The logic is created only after every strip exists, because it takes pointers to all five
  // strip logics.
  logic_ =
      std::make_unique<MonthOverviewLogic>(logic_strips, folder, file_system);
  // The strips load the list when the overview opens (showEvent), not at
  // program start: a hidden overview holds no list.
  logic_->PositionOnFirstStrip();
  ShowYear();
}

TForm5::~TForm5() = default;

void TForm5::Navigate(void (MonthOverviewLogic::*step)()) {
  // step points to a member function of MonthOverviewLogic and is called on the owned logic; the
  // year label is refreshed after RunGuarded returns.
  RunGuarded(ui_, this, [&] { ((*logic_).*step)(); });
  ShowYear();
}

void TForm5::PreviousMonth() { Navigate(&MonthOverviewLogic::PreviousMonth); }

void TForm5::CurrentMonth() { Navigate(&MonthOverviewLogic::CurrentMonth); }

void TForm5::NextMonth() { Navigate(&MonthOverviewLogic::NextMonth); }

void TForm5::CopyList(const LineList& lines) {
  // A hidden overview reads the list again when it opens.
  if (isVisible()) logic_->CopyList(lines);
}

void TForm5::SetHolidayLaw(THolidayLaw law) { logic_->SetHolidayLaw(law); }

void TForm5::ShowYear() {
  year_label_->setText(QString::number(logic_->YearLabel()));
}

void TForm5::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only a show() from the program centres the window and resets it to the current month; a
  // spontaneous show from the window system does neither.
  if (event->spontaneous()) return;
  CenterOnScreen(this);
  // Becoming the active window shows the current month.
  CurrentMonth();
}

void TForm5::OpenNote(int strip) {
  // Without a bound handler a double-click does nothing, and the current month is not reloaded
  // either.
  if (!OnOpenNote) return;
  // The day is taken from the logic before the handler runs, so it reflects the month shown when
  // the strip was clicked.
  const CivilDate day = logic_->NoteDay(strip);
  RunGuarded(ui_, this, [&] { OnOpenNote(day.year, day.month, day.day); });
  // Active again after the note: back to the current month.
  CurrentMonth();
}

}  // namespace velta
