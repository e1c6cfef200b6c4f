// The fast list order against the plain one it replaces: pad every line,
// sort the whole padded lines by their collation keys, unpad.

#include "schedule/list_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "schedule/cp932.h"
#include "schedule/list_change.h"
#include "schedule/list_sort.h"

namespace velta {
namespace {

LineList PlainSort(LineList lines, ListCollator& collator) {
  for (std::string& line : lines) line = PadDateLine(line);
  collator.Sort(lines);
  for (std::string& line : lines) line = UnpadDateLine(line);
  return lines;
}

// Lines of every shape the sort meets: member names in kanji, half-width
// kana and Latin letters of either case, texts with marks whose weight
// depends on the character before (ー, ゝ), one-digit and two-digit months
// and days with or without stored zeros, and malformed lines.
class LineMaker {
 public:
  explicit LineMaker(uint32_t variant) : random_(variant) {}

  std::string Dated() {
    static const char* const kNames[] = {"山田", "佐藤",   "ﾀﾅｶ", "ﾀﾞﾝ", "Abe",
                                         "abe",  "ABE",    "ito", "Ito", "林",
                                         "ｰｱ",   "Ａｂｅ", "",    "0"};
    static const char* const kTexts[] = {
        "出張（大阪）", "ー", "ーあ", "アー", "ゝ", "年休", "",
        " 10:00～",     ",",  "0",    "a",    "A",  "ｶﾞ",   "カ"};
    // A stored zero only where it pads: other zeros make a line that is
    // not dated (see Malformed), and too many of those switch the whole
    // list to whole-line keys.
    const int month = std::uniform_int_distribution<int>(1, 12)(random_);
    const int day = std::uniform_int_distribution<int>(1, 31)(random_);
    std::string line = (month < 10 ? Pick({"", "0"}) : std::string()) +
                       std::to_string(month) + "," +
                       (day < 10 ? Pick({"", "", "0"}) : std::string()) +
                       std::to_string(day) + "," + Pick(kNames) + Pick(kTexts);
    if (numbered_) line += Number(0, 99999);
    return converter_.FromUtf8(line);
  }

  std::string Malformed() {
    return converter_.FromUtf8(Pick({"",           "abc",
                                     "0",          ",",
                                     ",,",         "1,",
                                     "0,5",        "12",
                                     "x,1,2",      "1,2",
                                     "13,40,x",    "0,0,x",
                                     "a0b0c",      "2000,2,1,2,2,成",
                                     "５,３,全角", "1,5",
                                     "10,1",       "ー,1,x",
                                     "99,99,",     "0012,5,x",
                                     "005,1,y",    "012,3,z",
                                     "5,003,w"}));
  }

  LineList List(size_t count, int malformed_percent) {
    LineList lines;
    for (size_t i = 0; i < count; ++i) {
      const bool bad = std::uniform_int_distribution<int>(1, 100)(random_) <=
                       malformed_percent;
      lines.push_back(bad ? Malformed() : Dated());
    }
    return lines;
  }

  std::mt19937& random() { return random_; }
  // Texts with a number, so that a list holds many distinct texts.
  void set_numbered(bool numbered) { numbered_ = numbered; }

 private:
  template <typename Table>
  std::string Pick(const Table& table) {
    const auto size = std::size(table);
    return *(std::begin(table) +
             std::uniform_int_distribution<size_t>(0, size - 1)(random_));
  }
  std::string Pick(std::initializer_list<const char*> table) {
    return *(table.begin() + std::uniform_int_distribution<size_t>(
                                 0, table.size() - 1)(random_));
  }
  std::string Number(int low, int high) {
    return std::to_string(
        std::uniform_int_distribution<int>(low, high)(random_));
  }

  std::mt19937 random_;
  Cp932Converter converter_;
  bool numbered_ = false;
};

class ListOrderTest : public testing::TestWithParam<const char*> {};

// Shuffled, already sorted and nearly sorted lists, with no, few and many
// malformed lines (many switch to whole-line keys).
TEST_P(ListOrderTest, SortsExactlyAsThePlainSort) {
  ListCollator collator(GetParam());
  LineMaker maker(7);
  for (int malformed : {0, 2, 40}) {
    for (size_t count : {size_t(0), size_t(1), size_t(50), size_t(3000)}) {
      const LineList shuffled = maker.List(count, malformed);
      const LineList expected = PlainSort(shuffled, collator);
      ASSERT_EQ(SortListLines(shuffled, collator), expected)
          << "malformed " << malformed << "% count " << count;
      ASSERT_EQ(SortListLines(expected, collator),
                PlainSort(expected, collator));
      LineList appended = expected;
      appended.push_back(maker.Dated());
      ASSERT_EQ(SortListLines(appended, collator),
                PlainSort(appended, collator));

      LineList padded = shuffled;
      for (std::string& line : padded) line = PadDateLine(line);
      collator.Sort(padded);
      ASSERT_EQ(PadDateLines(shuffled, collator), padded);
    }
  }
}

// Enough lines that two threads share the texts and their keys, with
// texts all distinct and with texts repeated many times.
TEST_P(ListOrderTest, SortsManyDistinctTextsExactlyAsThePlainSort) {
  ListCollator collator(GetParam());
  for (const bool numbered : {true, false}) {
    LineMaker maker(5);
    maker.set_numbered(numbered);
    const LineList lines = maker.List(30000, 1);
    EXPECT_EQ(SortListLines(lines, collator), PlainSort(lines, collator))
        << (numbered ? "distinct" : "repeated");
  }
}

// Long sorted lists with lines added: at the end (few, and too many to be
// merged), in the middle, none, and lines equal to kept ones or equal to
// them but for case; a list of repeated texts, whose halves meet inside a
// run of equal lines.
TEST_P(ListOrderTest, SortsNearlySortedListsExactlyAsThePlainSort) {
  ListCollator collator(GetParam());
  for (const bool numbered : {true, false}) {
    LineMaker maker(13);
    maker.set_numbered(numbered);
    const LineList sorted = PlainSort(maker.List(20000, 0), collator);
    auto with_end = [&](size_t added) {
      LineList lines = sorted;
      for (size_t i = 0; i < added; ++i) lines.push_back(maker.Dated());
      return lines;
    };
    std::vector<std::pair<const char*, LineList>> cases = {
        {"none added", sorted},
        {"one at the end", with_end(1)},
        {"forty at the end", with_end(40)},
        {"too many at the end", with_end(1400)},
    };
    LineList middle = sorted;
    middle.insert(middle.begin() + 10000, maker.Dated());
    cases.emplace_back("one in the middle", middle);
    LineList repeated = sorted;
    repeated.push_back(sorted.front());
    repeated.push_back(sorted[12345]);
    repeated.push_back(sorted.back());
    cases.emplace_back("kept lines again", repeated);
    LineList cased = sorted;
    Cp932Converter converter;
    cased.push_back(converter.FromUtf8("1,1,abe"));
    cased.push_back(converter.FromUtf8("1,1,ABE"));
    cased.push_back(converter.FromUtf8("12,31,Abe"));
    cases.emplace_back("equal but for case", cased);
    for (const auto& [name, lines] : cases) {
      EXPECT_EQ(SortListLines(lines, collator), PlainSort(lines, collator))
          << name << (numbered ? ", distinct texts" : ", repeated texts");
    }
  }
}

TEST_P(ListOrderTest, SortsAFileTextExactlyAsTheLines) {
  ListCollator collator(GetParam());
  LineMaker maker(11);
  const LineList lines = maker.List(500, 3);
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i] + (i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r" : "\r\n");
  }
  EXPECT_EQ(SortListText(text, collator),
            JoinLines(PlainSort(SplitLines(text), collator)));
  // Lone line ends everywhere and none after the last line: the result is
  // longest compared with the text.
  EXPECT_EQ(SortListText("2,1,b\n01,1,a\r3,1,c", collator),
            "1,1,a\r\n2,1,b\r\n3,1,c\r\n");
  EXPECT_EQ(SortListText("a\nb", collator), "a\r\nb\r\n");
  EXPECT_EQ(SortListText("", collator), "");
}

// A list sorted until a sort leaves it as it is: what the server holds.
LineList SettledSort(LineList lines, ListCollator& collator) {
  for (;;) {
    LineList sorted = SortListLines(lines, collator);
    if (sorted == lines) return sorted;
    lines = std::move(sorted);
  }
}

// A second sort moves only the lines whose written form pads differently.
TEST(SortSettlesTest, TellsTheLinesASecondSortMoves) {
  ListCollator collator("");
  const struct {
    const char* line;
    bool settles;
  } cases[] = {{"1,2,x", true},    {"05,03,x", true},  {"12,31,", true},
               {"abc", true},      {"", true},         {"0,5", true},
               {"012,3,z", false}, {"005,1,y", false}, {"12,003,x", false},
               {"a0b0c", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(SortSettles(c.line), c.settles) << c.line;
    // Against the sort itself: in a list with a line of each month and a
    // neighbour for "a0b0c" (written "a0bc", which a second sort puts after
    // "a0b1"), a line settles exactly when a second sort keeps the list.
    LineList lines = {c.line, "a0b1"};
    for (int month = 1; month <= 12; ++month) {
      lines.push_back(std::to_string(month) + ",3,m");
    }
    const LineList once = SortListLines(lines, collator);
    EXPECT_EQ(SortListLines(once, collator) == once, c.settles) << c.line;
  }
}

// A merge of a few lines into a settled list gives what sorting everything
// gives, with lines of every shape added, those that do not settle too.
TEST_P(ListOrderTest, MergeEqualsAFullSort) {
  ListCollator collator(GetParam());
  LineMaker maker(23);
  for (int round = 0; round < 60; ++round) {
    const int malformed = round % 3 == 0 ? 5 : 0;
    const size_t count =
        std::uniform_int_distribution<size_t>(0, 400)(maker.random());
    const LineList sorted = SettledSort(maker.List(count, malformed), collator);
    const LineList added = maker.List(
        std::uniform_int_distribution<size_t>(0, 5)(maker.random()), malformed);
    LineList all = sorted;
    all.insert(all.end(), added.begin(), added.end());
    ASSERT_EQ(MergeIntoSorted(sorted, added, collator),
              SortListLines(all, collator))
        << "round " << round;
  }
}

// The server's way of publishing a change (apply it to the sorted list and
// merge) gives what applying it and sorting everything gives: removals of
// lines that are there, there twice, there only in stored-zero form, just
// added, or not there at all, next to additions and month steps.
TEST_P(ListOrderTest, ChangeToASortedListEqualsApplyThenSort) {
  ListCollator collator(GetParam());
  LineMaker maker(41);
  for (int round = 0; round < 80; ++round) {
    const int malformed = round % 4 == 0 ? 5 : 0;
    const LineList sorted = SettledSort(
        maker.List(
            std::uniform_int_distribution<size_t>(0, 300)(maker.random()),
            malformed),
        collator);
    ListChange change;
    const int steps = std::uniform_int_distribution<int>(0, 6)(maker.random());
    for (int i = 0; i < steps; ++i) {
      const int kind = std::uniform_int_distribution<int>(0, 9)(maker.random());
      ChangeStep step;
      if (kind < 4) {
        step.line = maker.List(1, malformed)[0];
      } else if (kind < 8 && !sorted.empty()) {
        step.op = ChangeStep::Op::kRemove;
        step.line = sorted[std::uniform_int_distribution<size_t>(
            0, sorted.size() - 1)(maker.random())];
        if (kind == 5) step.line = PadDateLine(step.line);
      } else if (kind == 8 && !change.steps.empty()) {
        step.op = ChangeStep::Op::kRemove;
        step.line = change.steps.back().line;
      } else if (round % 10 == 9) {
        step.op = ChangeStep::Op::kDeleteMonth;
        step.month = std::uniform_int_distribution<int>(1, 12)(maker.random());
      } else {
        step.op = ChangeStep::Op::kRemove;
        step.line = maker.Dated();
      }
      change.steps.push_back(step);
    }
    LineList applied = sorted;
    const std::size_t want_skipped = ApplyListChange(change, applied, collator);
    std::size_t skipped = 99;
    bool settled = false;
    const LineList result =
        ApplyListChangeToSorted(change, sorted, collator, &skipped, &settled);
    ASSERT_EQ(result, SortListLines(applied, collator)) << "round " << round;
    EXPECT_EQ(skipped, want_skipped) << "round " << round;
    if (settled) {
      EXPECT_EQ(SortListLines(result, collator), result) << "round " << round;
    }
    // The server's way: the edit's text spliced from the list's text, and
    // the list made by moving the kept lines.
    if (const auto edit = PlanListChangeToSorted(change, sorted, collator)) {
      EXPECT_EQ(JoinSortedEdit(sorted, JoinLines(sorted), *edit),
                JoinLines(result))
          << "round " << round;
      EXPECT_EQ(JoinSortedEdit(sorted, "not the list's text", *edit),
                JoinLines(result))
          << "round " << round;
      LineList moved = sorted;
      EXPECT_EQ(ApplySortedEdit(std::move(moved), *edit), result)
          << "round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Collations, ListOrderTest,
                         testing::Values("ja_JP", ""), [](const auto& info) {
                           return std::string(info.param).empty()
                                      ? std::string("root")
                                      : std::string(info.param);
                         });

// Line ends are found eight bytes at a time: every mix of CR, LF, CR LF,
// empty lines, double-byte characters and a missing last line end splits as
// SplitLines splits it, wherever the ends fall within a word.
TEST(SplitLineViewsTest, SplitsAsSplitLines) {
  std::mt19937 random(7);
  const char* const pieces[] = {
      "\r",       "\n", "\r\n", "a", "1,2,", "\x8e\x52", "\x93\x63\x8f\x6f",
      "abcdefghi"};
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 30)(random);
    for (int i = 0; i < count; ++i) {
      text += pieces[std::uniform_int_distribution<int>(0, 7)(random)];
    }
    const std::vector<std::string_view> views = SplitLineViews(text);
    ASSERT_EQ(LineList(views.begin(), views.end()), SplitLines(text))
        << "round " << round;
  }
  // A text large enough to be split in two halves, whose middle falls on
  // the CR of a CR LF, on a lone CR, on a lone LF and within a line.
  for (const char* middle : {"\r\n", "\r", "\n", "ab"}) {
    std::string half;
    while (half.size() < 700000) {
      half += pieces[std::uniform_int_distribution<int>(0, 7)(random)];
    }
    const std::string text = half + "z" + middle + half;
    const std::vector<std::string_view> views = SplitLineViews(text);
    ASSERT_EQ(LineList(views.begin(), views.end()), SplitLines(text))
        << "middle " << middle;
  }
}

TEST(LineDateTest, ReadsThePaddedPrefix) {
  struct Case {
    const char* line;
    bool dated;
    const char* padded;
    const char* sorted;
  };
  const Case kCases[] = {
      {"5,3,x", true, "05,03,x", "5,3,x"},
      {"05,03,x", true, "05,03,x", "5,3,x"},
      {"5,03,x", true, "05,03,x", "5,3,x"},
      {"12,31,", true, "12,31,", "12,31,"},
      {"10,1,x", true, "10,01,x", "10,1,x"},
      {"0,0,x", true, "00,00,x", "0,0,x"},
      {"1,5", false, "01,5", "1,5"},
      {"a0b0c", false, "a0b0c", "a0bc"},
      {"", false, "", ""},
  };
  for (const Case& c : kCases) {
    const LineDate date = LineDate::Of(c.line);
    EXPECT_EQ(date.dated, c.dated) << c.line;
    std::string padded;
    std::string sorted;
    date.AppendPadded(c.line, padded);
    date.AppendSorted(c.line, sorted);
    EXPECT_EQ(padded, c.padded) << c.line;
    EXPECT_EQ(sorted, c.sorted) << c.line;
  }
}

}  // namespace
}  // namespace velta
