/*
 * Drives HistoryWindow through a fake HistorySource and FakePlatformUi. The fixture keeps the
 * Answer callback that request receives, so each test opens the window, answers later as the
 * server would, and then checks the rows, the note and the undo button. The undo tests set
 * current_ to the list at hand, select a row, script the yes/no answers, and read what send
 * received. A last test checks the text helpers that shorten long changes.
 */
#include "client/history/history_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "client/history/history_text.h"
#include "desktop/fake_platform_ui.h"
#include "schedule/cp932.h"

namespace velta {
namespace {

// Lines are CP932 in the list; the tests write them in UTF-8.
std::string Line(const std::string& utf8) {
  // The records and current_ must hold CP932 bytes, as the window reads them, while the EXPECT
  // lines compare the shown texts as UTF-8.
  Cp932Converter converter;
  return converter.FromUtf8(utf8);
}

class HistoryWindowTest : public ::testing::Test {
 protected:
  HistoryWindowTest() {
    // request only records the count and keeps the Answer, and nothing answers until a test calls
    // answer_. This lets a test hold an older Answer and call it after a newer request.
    source_.request = [this](int count, HistorySource::Answer answer) {
      asked_ = count;
      answer_ = std::move(answer);
    };
    source_.current = [this]() -> const LineList& { return current_; };
    // Each sent change is kept together with a copy of the list it was made on, so a test can
    // check both.
    source_.send = [this](const ListChange& change, const LineList& before) {
      sent_.push_back(change);
      befores_.push_back(before);
    };
    source_.writable = [this] { return writable_; };
  }
  std::vector<ChangeRecord> Records() {
    // Fields are id, time, member, address, road, added lines, then removed lines. Id 12 replaced
    // a line for 佐藤, id 11 has no member and removed three August lines, and id 10 added one line.
    return {
        {12, 1765602000, "佐藤", "10.0.0.5", "修正画面",
         {Line("12,24,佐藤午後出張")}, {Line("12,24,佐藤年休")}},
        {11, 1765601000, "", "10.0.0.7", "月指定データ削除", {},
         {Line("8,1,鈴木夏休"), Line("8,2,鈴木夏休"), Line("8,3,鈴木夏休")}},
        {10, 1765600000, "鈴木", "10.0.0.7", "入力画面",
         {Line("12,25,鈴木会議")}, {}},
    };
  }

  HistorySource source_;
  FakePlatformUi ui_;
  int asked_ = 0;
  HistorySource::Answer answer_;
  LineList current_;
  std::vector<ListChange> sent_;
  std::vector<LineList> befores_;
  bool writable_ = true;
};

TEST_F(HistoryWindowTest, ListsTheChangesNewestFirstAndLooksRight) {
  HistoryWindow window(source_, ui_);
  window.Open();
  // Open asks for kHistoryRows changes at once, and the undo button stays disabled until a row is
  // selected.
  EXPECT_EQ(asked_, kHistoryRows);
  EXPECT_FALSE(window.UndoButton()->isEnabled());
  answer_(Records(), "");
  QTreeWidget* changes = window.Changes();
  ASSERT_EQ(changes->topLevelItemCount(), 3);
  EXPECT_EQ(changes->topLevelItem(0)->text(1), "佐藤");
  EXPECT_EQ(changes->topLevelItem(0)->text(2), "修正画面");
  EXPECT_EQ(changes->topLevelItem(0)->text(3),
            "＋12/24 佐藤午後出張　－12/24 佐藤年休");
  // Record 11's member is empty, so a dash is shown.
  EXPECT_EQ(changes->topLevelItem(1)->text(1), "—");
  EXPECT_EQ(window.Note()->text(), "新しい順に 3 件");
  changes->setCurrentItem(changes->topLevelItem(0));
  EXPECT_TRUE(window.UndoButton()->isEnabled());

  // The saved picture is for looking at. The pixel check only shows that the header at y=12 and a
  // row at y=60 are painted differently.
  const QImage picture = window.grab().toImage();
  picture.save(QString(VELTA_PICTURE_DIR) + "/history-window.png");
  // The header and the rows are painted: the picture is not one colour.
  EXPECT_NE(picture.pixelColor(40, 12), picture.pixelColor(40, 60));
}

TEST_F(HistoryWindowTest, UndoAsksFirstThenSendsTheInverse) {
  HistoryWindow window(source_, ui_);
  window.Open();
  answer_(Records(), "");
  // current_ still holds the line that record 12 added, so its inverse applies in full.
  current_ = {Line("12,24,佐藤午後出張"), Line("12,25,鈴木会議")};
  window.Changes()->setCurrentItem(window.Changes()->topLevelItem(0));

  // The first answer is No, so nothing goes out; the second is Yes.
  ui_.yes_no_answers = {false};
  window.UndoSelected();
  EXPECT_TRUE(sent_.empty());

  ui_.yes_no_answers = {true};
  window.UndoSelected();
  ASSERT_EQ(sent_.size(), 1u);
  // The inverse removes what record 12 added and then adds back what it removed.
  EXPECT_EQ(sent_[0].steps,
            (std::vector<ChangeStep>{
                ListChange::Remove(Line("12,24,佐藤午後出張")).steps[0],
                ListChange::Add(Line("12,24,佐藤年休")).steps[0]}));
  EXPECT_EQ(sent_[0].road, "undo");
  // before is the list that source.current returned when the undo was made.
  EXPECT_EQ(befores_[0], current_);
  EXPECT_TRUE(ui_.shown.back().text.contains("この変更を元に戻しますか？"));
}

TEST_F(HistoryWindowTest, NamesTheLinesItCannotRestore) {
  HistoryWindow window(source_, ui_);
  window.Open();
  answer_(Records(), "");
  // 佐藤's line was changed again since; a month line was entered again.
  current_ = {Line("12,24,佐藤終日出張"), Line("8,2,鈴木夏休")};
  window.Changes()->setCurrentItem(window.Changes()->topLevelItem(0));
  ui_.yes_no_answers = {true};
  window.UndoSelected();
  // Record 12's added line is no longer there, so nothing is sent and the message names that line.
  EXPECT_TRUE(sent_.empty());
  EXPECT_TRUE(ui_.shown.back().text.contains("12/24 佐藤午後出張"));
  EXPECT_TRUE(ui_.shown.back().text.contains("元に戻せませんでした"));

  // Record 11 removed three lines; only the two missing from current_ are added back.
  window.Changes()->setCurrentItem(window.Changes()->topLevelItem(1));
  ui_.yes_no_answers = {true};
  window.UndoSelected();
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].steps.size(), 2u);  // 8/1 and 8/3; 8/2 is there
}

TEST_F(HistoryWindowTest, SaysWhyWhenThereIsNoHistoryAndStaysReadOnly) {
  // With writable_ false, the undo button stays disabled even after rows arrive and one is
  // selected.
  writable_ = false;
  HistoryWindow window(source_, ui_);
  window.Open();
  // With no records, the note shows the reason in parentheses.
  answer_(std::nullopt, "サーバーに接続していません");
  EXPECT_EQ(window.Note()->text(),
            "変更履歴を表示できません（サーバーに接続していません）");
  window.Refresh();
  answer_(Records(), "");
  window.Changes()->setCurrentItem(window.Changes()->topLevelItem(0));
  EXPECT_FALSE(window.UndoButton()->isEnabled());
  // An answer to an older request is not shown over a newer one.
  HistorySource::Answer old = answer_;
  window.Refresh();
  answer_(std::vector<ChangeRecord>{}, "");
  // old answers the earlier Refresh. generation_ has moved on, so its three records are dropped
  // and the empty answer stays.
  old(Records(), "");
  EXPECT_EQ(window.Changes()->topLevelItemCount(), 0);
}

TEST(HistoryTextTest, LongChangesAreCut) {
  Cp932Converter converter;
  ChangeRecord month{1, 0, "", "", "", {}, {}};
  for (int day = 1; day <= 10; ++day) {
    month.removed.push_back("8," + std::to_string(day) + ",x");
  }
  // With a limit of 2, the first two of the 10 lines are shown and the other 8 are counted.
  EXPECT_EQ(HistoryContentText(month, converter, 2),
            "－8/1 x　－8/2 x　ほか 8 行");
  // A line that does not parse as month,day,text is shown as it stands.
  EXPECT_EQ(HistoryLineText("bad line", converter), "bad line");
}

}  // namespace
}  // namespace velta
