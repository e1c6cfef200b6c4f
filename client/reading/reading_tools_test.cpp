/*
 * Tests ReadingTools and its search window against a real main window (TForm1) on a temporary
 * shared folder, a fake platform UI and a local TCP server standing in for the update server. The
 * fixture writes "velta.lst" and "user.dat", opens the month view on 2026-09-25 and installs the
 * tools with test callbacks that log which window a day would open. Tests then drive search, the
 * day menu and Enter, the note marks, CSV export and import with a proposal, and the month chart's
 * print preview and PDF. Pictures of the search window and print preview are saved to
 * VELTA_PICTURE_DIR.
 */
#include "client/reading/reading_tools.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include "calendar/day_texts.h"
#include "client/common/field_text.h"
#include "client/main_window/main_window.h"
#include "client/settings/memory_settings_store.h"
#include "client/reading/month_print.h"
#include "client/reading/search_dialog.h"
#include "client/common/window_test_support.h"
#include "desktop/fake_platform_ui.h"
#include "desktop/qt_event_loop.h"
#include "net/tcp_server.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::ReadBytes;
using testing::StepUntil;
using testing::TempFolder;
using testing::WriteBytes;

// The day the name gives, where the month view is placed; the "9/25" and "2026/9/25" expectations
// of the day menu and Enter rest on it.
constexpr int32_t k20260925 = 2461309;

// Writes a picture into VELTA_PICTURE_DIR under `name`; a failed save fails the test but does not
// stop it.
void SavePicture(const QImage& image, const char* name) {
  const QString path = QString(VELTA_PICTURE_DIR) + "/" + name;
  EXPECT_TRUE(image.save(path)) << path.toStdString();
}

class ReadingToolsTest : public ::testing::Test {
 protected:
  ReadingToolsTest() {
    // The office desktop's locale, for the weekday names of the pictures.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // Port "0" lets the system choose a free port; "svrport" then takes the port actually bound,
    // so the main window connects to this server.
    server_.SetPort("0");
    // accepted_ and received_ let tests wait until the main window has connected and until the
    // update notice has arrived.
    server_.OnAccept = [this](TCustomWSocket*, int socket) {
      accepted_.push_back(socket);
    };
    server_.OnData = [this](TCustomWSocket*, int socket) {
      received_ += server_.ReceiveText(socket);
    };
    server_.Open();
    store_.values = {{"svrname", "127.0.0.1"},
                     {"svrport", server_.LocalPort(server_.SocketHandle())},
                     {"usename", "山田"}};
    // Nine lines, of which seven are in September (9/22, 9/24 and five on 9/25); the CSV test
    // expects exactly those seven rows, and they come first in the list.
    std::string list;
    for (const char* line :
         {"9,22,山田年休", "9,24,佐藤出張(大阪)", "9,25,渡辺年休",
          "9,25,小林午前半休", "9,25,高橋外出(14時戻り)", "9,25,伊藤出張",
          "9,25,中村在宅勤務", "10,2,田中出張", "3,14,田中ﾐｰﾃｨﾝｸﾞ"}) {
      list += ToFileText(line) + "\r\n";
    }
    WriteBytes(folder_ / "velta.lst", list);
    WriteBytes(folder_ / "user.dat", ToFileText("山田\r\n佐藤\r\n田中\r\n"));
    form_ = std::make_unique<TForm1>(folder_.path(), store_, ui_, loop_);
    form_->MonthView().SetJuliusDay(k20260925);
    // OpenModify stays unbound, so the day menu's 修正 item is disabled.
    tools_ = new ReadingTools(*form_, ui_, folder_.path());
    tools_->OpenEntry = [this](int month, int day) {
      opened_.push_back("entry " + std::to_string(month) + "/" +
                        std::to_string(day));
    };
    tools_->OpenNote = [this](int year, int month, int day) {
      opened_.push_back("note " + std::to_string(year) + "/" +
                        std::to_string(month) + "/" + std::to_string(day));
    };
    // No overview window here, so only the main window's views get the menu, Enter and note marks.
    tools_->Install(nullptr);
  }

  QtEventLoop loop_;
  TTCPServer server_{loop_};
  TempFolder folder_;
  MemorySettingsStore store_;
  FakePlatformUi ui_;
  std::unique_ptr<TForm1> form_;
  ReadingTools* tools_ = nullptr;
  std::vector<std::string> opened_;
  std::vector<int> accepted_;
  std::string received_;
};

TEST_F(ReadingToolsTest, SearchListsHitsByDateAndShowsTheDay) {
  tools_->ShowSearch();
  SearchDialog* search = tools_->Search();
  ASSERT_TRUE(search->isVisible());
  // Both words must match, and the only such line is the March one. So a hiragana query finds
  // half-width katakana text, and a month before the shown one is still listed.
  search->QueryEdit()->setText("田中 みーてぃんぐ");
  ASSERT_EQ(search->Hits()->topLevelItemCount(), 1);
  search->QueryEdit()->setText("出張");
  // From the shown month (September) on: 9/24, 9/25, 10/2.
  QTreeWidget* hits = search->Hits();
  // Of the five 9/25 lines only 伊藤出張 holds 出張, so it is hit 1, between 9/24 and 10/2.
  ASSERT_EQ(hits->topLevelItemCount(), 3);
  EXPECT_EQ(hits->topLevelItem(0)->text(0), "9月24日");
  EXPECT_EQ(hits->topLevelItem(0)->text(1), "佐藤出張(大阪)");
  EXPECT_EQ(hits->topLevelItem(2)->text(1), "田中出張");
  search->resize(420, 300);
  SavePicture(search->grab().toImage(), "search-window.png");

  // Double click on a hit shows its day in every view.
  const QRect row = hits->visualItemRect(hits->topLevelItem(2));
  // A real double click begins with a click; QTest sends only the second.
  QTest::mouseClick(hits->viewport(), Qt::LeftButton, {}, row.center());
  // Activating the 10/2 hit must move the day view there.
  QTest::mouseDClick(hits->viewport(), Qt::LeftButton, {}, row.center());
  EXPECT_EQ(JuliusToDate(form_->DayView().JuliusDay()),
            (CivilDate{2026, 10, 2}));
  // The week strip and the month view end on the same day, so the hit reached every view.
  EXPECT_EQ(form_->WeekStrip().JuliusDay(), form_->MonthView().JuliusDay());

  // No line holds 高木, so the list must be empty.
  search->QueryEdit()->setText("高木");
  EXPECT_EQ(hits->topLevelItemCount(), 0);
}

TEST_F(ReadingToolsTest, DayMenuEnterAndNoteMarks) {
  // The day menu offers the three windows of the shown day.
  QStringList captions;
  // An empty position and a show function replacing QMenu::exec; the actions are triggered inside
  // it, while the menu still exists.
  tools_->ShowDayMenu({}, [&](QMenu& menu) {
    for (QAction* action : menu.actions()) captions << action->text();
    // Note first, then entry, hence the order expected in opened_.
    menu.actions().at(2)->trigger();                  // 詳細メモ
    menu.actions().at(0)->trigger();                  // 予定入力
    EXPECT_FALSE(menu.actions().at(1)->isEnabled());  // no 修正 bound
  });
  EXPECT_EQ(captions,
            QStringList({"予定入力(&N)", "修正(&S)", "詳細メモ(&M)"}));
  EXPECT_EQ(opened_,
            (std::vector<std::string>{"note 2026/9/25", "entry 9/25"}));

  // Enter on a focused view opens the entry window.
  opened_.clear();
  QTest::keyClick(form_->WeeklyCalendar1(), Qt::Key_Return);
  EXPECT_EQ(opened_, std::vector<std::string>{"entry 9/25"});

  // A day with a note file carries the mark in the month view.
  const auto marks = [&] {
    int count = 0;
    for (const DrawOp& op : form_->MonthView().Render()) {
      if (const auto* fill = std::get_if<DrawFill>(&op)) {
        count += fill->color == kNoteMarkColor ? 1 : 0;
      }
    }
    return count;
  };
  // The view gets a size before it is rendered.
  form_->MonthView().SetClientSize(350, 250);
  EXPECT_EQ(marks(), 0);
  std::filesystem::create_directory(folder_ / "dat");
  // The mark appears with no NotesChanged call in between, so rendering looks for
  // "dat/<year>_<month>_<day>.dat" each time.
  WriteBytes(folder_ / "dat" / "2026_9_24.dat", "memo\r\n");
  EXPECT_EQ(marks(), 1);
}

TEST_F(ReadingToolsTest, CsvExportThenImportProposesTheLines) {
  const std::filesystem::path csv = folder_ / "september.csv";
  // Month 9 gives the seven September lines.
  const CsvExport written = tools_->WriteCsv(csv, 9, CsvEncoding::kShiftJis);
  EXPECT_EQ(written.rows, 7);
  EXPECT_EQ(ReadBytes(csv).substr(0, 9), ToFileText("日付,名前"));

  // Activation starts the connection; the test waits until the server accepts it, so the later
  // update notice can reach it.
  form_->Activated();
  ASSERT_TRUE(StepUntil([&] { return !accepted_.empty(); }));
  const LineList before = form_->MonthView().SpecialDayList();

  // No to the question: nothing changes.
  EXPECT_FALSE(tools_->ImportCsvFile(csv));
  ASSERT_EQ(ui_.shown.size(), 1u);
  // The question names the seven lines from the file.
  EXPECT_TRUE(ui_.shown[0].text.startsWith("7件の予定を予定表に追加しますか"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.tmp"));

  ui_.yes_no_answers.push_back(true);
  EXPECT_TRUE(tools_->ImportCsvFile(csv));
  // The notice "a" arriving shows the proposal was sent; only then is "velta.tmp" read.
  ASSERT_TRUE(
      StepUntil([&] { return received_.find('a') != std::string::npos; }));
  const LineList proposed = SplitLines(ReadBytes(folder_ / "velta.tmp"));
  // The proposal is the whole current list followed by the seven imported lines.
  ASSERT_EQ(proposed.size(), before.size() + 7);
  for (size_t i = 0; i < 7; ++i) {
    // The September lines again, in list order, after the whole list.
    EXPECT_EQ(proposed[before.size() + i], before[i]);
  }
}

TEST_F(ReadingToolsTest, PrintPreviewAndPdfOfTheMonth) {
  form_->MonthView().Fonts().SetFace("ＭＳ Ｐゴシック", -12, -13);
  QPrinter printer(QPrinter::HighResolution);
  SetUpChartPrinter(printer);
  QPrintPreviewWidget preview(&printer);
  QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                   [&](QPrinter* target) {
                     // Each repaint of the preview draws the month chart onto the preview's
                     // printer.
                     EXPECT_TRUE(PrintMonthChart(*target, form_->MonthView()));
                   });
  preview.resize(900, 650);
  preview.show();
  preview.updatePreview();
  preview.fitInView();
  // The whole month fits on one page.
  EXPECT_EQ(preview.pageCount(), 1);
  SavePicture(preview.grab().toImage(), "print-preview.png");

  const QString pdf = QString(VELTA_PICTURE_DIR) + "/month-chart.pdf";
  QFile::remove(pdf);
  ASSERT_TRUE(WriteMonthChartPdf(pdf, form_->MonthView()));
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.read(4), "%PDF");

  // The page as a picture, when poppler's pdftoppm is there to make it.
  const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
  // The preview and PDF checks have already run; only the rendered picture of the page is skipped.
  if (pdftoppm.isEmpty()) GTEST_SKIP() << "pdftoppm is not installed";
  const QString base = QString(VELTA_PICTURE_DIR) + "/month-chart";
  // 60 dots per inch, and "-singlefile" writes "<base>.png" without a page number.
  ASSERT_EQ(QProcess::execute(pdftoppm,
                              {"-png", "-r", "60", "-singlefile", pdf, base}),
            0);
  const QImage page(base + ".png");
  ASSERT_FALSE(page.isNull());
  // The page is wider than it is tall.
  EXPECT_GT(page.width(), page.height());  // landscape
}

}  // namespace
}  // namespace velta
