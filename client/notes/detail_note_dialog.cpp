/*
 * Builds the note window for one day: a large text area above a row of read-only date fields and a
 * close button, with DetailNoteLogic doing the file work. OpenForDate runs LoadDay under
 * RunGuarded and enters the modal loop only when RunGuarded returns true. LoadDay fills the text
 * and the three date fields from the logic. Every close path ends in CloseAndSave, which passes
 * the logic's Close to SavedOrDiscarded and accepts the dialog only when that returns true.
 */
#include "client/notes/detail_note_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <exception>

#include "client/common/save_on_close.h"
#include "client/settings/settings_dialog.h"
#include "desktop/run_guarded.h"

namespace velta {
namespace {

// Client size of the window; the 688 by 415 text area and the date row fit inside it.
constexpr int kClientWidth = 690;
constexpr int kClientHeight = 458;

// Copy of the base font at 19 pixels, shared by the date fields and their unit labels so digits
// and units line up.
QFont DateFont(const QFont& base) {
  QFont font = base;
  font.setPixelSize(19);
  return font;
}

// A date field: read-only, without a frame, on the button-face colour.
QLineEdit* MakeDateField(const char* object_name, const QFont& font,
                         const char* widest) {
  auto* field = new QLineEdit;
  field->setObjectName(object_name);
  field->setReadOnly(true);
  field->setFrame(false);
  // The field takes no focus, so focus stays in the text area.
  field->setFocusPolicy(Qt::NoFocus);
  field->setBackgroundRole(QPalette::Button);
  field->setAutoFillBackground(true);
  QPalette palette = field->palette();
  // The base colour is set to the button colour, so the read-only field blends into the window
  // background.
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  field->setPalette(palette);
  field->setFont(font);
  field->setAlignment(Qt::AlignRight);
  // The width is the advance of the widest expected text plus 6 pixels: "00000" for the year, "00"
  // for month and day.
  field->setFixedWidth(QFontMetrics(font).horizontalAdvance(widest) + 6);
  return field;
}

QLabel* MakeUnit(const QString& text, const char* object_name,
                 const QFont& font) {
  auto* label = new QLabel(text);
  label->setObjectName(object_name);
  label->setFont(font);
  return label;
}

}  // namespace

TForm6::TForm6(const std::filesystem::path& program_folder, PlatformUi& ui,
               QWidget* parent, FileSystem& file_system)
    : QDialog(parent), ui_(ui), logic_(program_folder, file_system) {
  setObjectName("Form6");
  setWindowTitle(QStringLiteral("詳細予定入力"));

  memo_ = new QPlainTextEdit;
  memo_->setObjectName("Memo1");
  memo_->setFixedSize(688, 415);
  // Tab is typed into the note instead of moving focus out of the text area.
  memo_->setTabChangesFocus(false);

  const QFont font = DateFont(this->font());
  year_ = MakeDateField("Edit1", font, "00000");
  month_ = MakeDateField("Edit2", font, "00");
  day_ = MakeDateField("Edit3", font, "00");
  auto* close = new QPushButton(QStringLiteral("閉じる"));
  close->setObjectName("Button1");
  // Not auto-default, so the button never becomes the dialog's default, and it takes focus only
  // from a click.
  close->setAutoDefault(false);
  close->setFocusPolicy(Qt::ClickFocus);

  auto* date_row = new QHBoxLayout;
  date_row->setContentsMargins(8, 0, 8, 0);
  date_row->setSpacing(2);
  date_row->addWidget(year_);
  date_row->addWidget(MakeUnit(QStringLiteral("年"), "Label1", font));
  date_row->addSpacing(8);
  date_row->addWidget(month_);
  date_row->addWidget(MakeUnit(QStringLiteral("月"), "Label2", font));
  date_row->addSpacing(8);
  date_row->addWidget(day_);
  date_row->addWidget(MakeUnit(QStringLiteral("日"), "Label3", font));
  date_row->addStretch();
  date_row->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 6);
  layout->setSpacing(6);
  layout->addWidget(memo_);
  layout->addLayout(date_row);
  layout->addStretch();
  setFixedSize(kClientWidth, kClientHeight);

  connect(close, &QPushButton::clicked, this, &TForm6::CloseAndSave);
}

void TForm6::OpenForDate(int year, int month, int day) {
  // exec() runs only when RunGuarded returns true; otherwise the window is not shown.
  if (RunGuarded(ui_, parentWidget(), [&] { LoadDay(year, month, day); })) {
    exec();
  }
}

void TForm6::LoadDay(int year, int month, int day) {
  memo_->clear();
  memo_->setPlainText(QString::fromStdString(logic_.Open(year, month, day)));
  year_->setText(QString::fromStdString(logic_.YearText()));
  month_->setText(QString::fromStdString(logic_.MonthText()));
  day_->setText(QString::fromStdString(logic_.DayText()));
}

void TForm6::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events, which come from the window system, skip this step; only a show() from
  // the program focuses the text and centres the window.
  if (event->spontaneous()) return;
  memo_->setFocus();
  CenterOnScreen(this);
}

void TForm6::CloseAndSave() {
  // An exception from the save is caught by RunGuarded, so the dialog is not accepted and stays
  // open.
  RunGuarded(ui_, this, [&] {
    // The text lives only in this window: closing unsaved is the user's
    // choice.
    if (!SavedOrDiscarded(ui_, this, kNoteNotSavedQuestion, [this] {
          logic_.Close(memo_->toPlainText().toStdString());
        })) {
      return;
    }
    QDialog::accept();
  });
}

// Escape and the close box both reach reject(), so they share the save path of 閉じる and never close
// without first trying to save.
void TForm6::reject() { CloseAndSave(); }

}  // namespace velta
