/*
 * Table tests for DiffLists, the history text's round trip and refusals, PlanUndo and RoadName.
 */
#include "schedule/change_history.h"

#include <gtest/gtest.h>

namespace velta {
namespace {

TEST(DiffListsTest, FindsWhatReallyChanged) {
  struct Case {
    const char* name;
    LineList before, after, added, removed;
  };
  // Equal lines count one by one, so one of two copies can be removed, and order alone is no
  // change.
  const Case kCases[] = {
      {"added-line", {"1,1,a"}, {"1,1,a", "1,2,b"}, {"1,2,b"}, {}},
      {"removed-line", {"1,1,a", "1,2,b"}, {"1,2,b"}, {}, {"1,1,a"}},
      {"one-of-two-equal-lines", {"1,1,a", "1,1,a"}, {"1,1,a"}, {}, {"1,1,a"}},
      {"reordered-is-no-change", {"1,2,b", "1,1,a"}, {"1,1,a", "1,2,b"}, {}, {}},
      {"replaced", {"1,1,a", "2,1,b"}, {"3,1,c"}, {"3,1,c"},
       {"1,1,a", "2,1,b"}},
  };
  for (const Case& c : kCases) {
    LineList added, removed;
    DiffLists(c.before, c.after, added, removed);
    EXPECT_EQ(added, c.added) << c.name;
    EXPECT_EQ(removed, c.removed) << c.name;
  }
}

TEST(HistoryTextTest, RoundTripsAndRefusesMalformedText) {
  Cp932Converter converter;
  ChangeRecord first{7, 1765000000, "佐藤", "10.0.0.5", "入力画面",
                     {"9,24,\x8d\xb2\x93\xa1\x94\x4e\x8b\x78"}, {}};
  ChangeRecord second{8, 1765000100, "", "", "整理", {}, {"1,1,a", "1,2,b"}};
  // The second record has empty member and address and only removed lines; both records must
  // decode equal.
  const std::string text = EncodeHistory({first, second}, converter);
  EXPECT_EQ(DecodeHistory(text, converter),
            (std::vector<ChangeRecord>{first, second}));

  // A tab in a name cannot split the header.
  ChangeRecord tabbed{9, 1, "a\tb", "", "x", {}, {}};
  auto decoded = DecodeHistory(EncodeHistory({tabbed}, converter), converter);
  ASSERT_TRUE(decoded);
  // EncodeHistory turned the tab into a space, so the header still has five fields.
  EXPECT_EQ((*decoded)[0].member, "a b");

  // In order: a '+' line with no header, a two-field header, a non-numeric ID, a header without CR
  // LF, and a line starting with none of '#', '+' or '-'.
  for (const char* bad : {"+1,1,a\r\n", "#1\t2\r\n", "#x\t2\ta\tb\tc\r\n",
                          "#1\t2\ta\tb\tc", "junk\r\n"}) {
    EXPECT_FALSE(DecodeHistory(bad, converter)) << bad;
  }
}

TEST(PlanUndoTest, RestoresWhatItCanAndNamesTheRest) {
  const auto add = [](const char* line) {
    return ListChange::Add(line).steps.front();
  };
  const auto remove = [](const char* line) {
    return ListChange::Remove(line).steps.front();
  };
  struct Case {
    const char* name;
    LineList added, removed, current;
    std::vector<ChangeStep> steps;
    LineList not_restored;
  };
  // Each case runs the record's added and removed lines against current and expects both the steps
  // and the lines named as not restored.
  const Case kCases[] = {
      {"entry-taken-out", {"1,5,a"}, {}, {"1,5,a", "1,6,b"},
       {remove("1,5,a")}, {}},
      {"entry-deleted-since", {"1,5,a"}, {}, {"1,6,b"}, {}, {"1,5,a"}},
      {"modified-line-back", {"1,5,new"}, {"1,5,old"}, {"1,5,new"},
       {remove("1,5,new"), add("1,5,old")}, {}},
      {"modified-again-since", {"1,5,new"}, {"1,5,old"}, {"1,5,newer"},
       {}, {"1,5,new", "1,5,old"}},
      {"month-back-but-a-line-entered-again",
       {}, {"8,1,a", "8,2,b"}, {"8,2,b"},
       {add("8,1,a")}, {}},
      {"other-days-still-restored", {"1,5,new", "2,1,x"}, {"1,5,old", "3,3,y"},
       {"2,1,x"}, {remove("2,1,x"), add("3,3,y")}, {"1,5,new", "1,5,old"}},
  };
  for (const Case& c : kCases) {
    const UndoPlan plan =
        PlanUndo(ChangeRecord{1, 0, "", "", "", c.added, c.removed}, c.current);
    EXPECT_EQ(plan.change.steps, c.steps) << c.name;
    EXPECT_EQ(plan.not_restored, c.not_restored) << c.name;
  }
}

TEST(RoadNameTest, NamesKnownRoadsAndKeepsOthersShort) {
  EXPECT_EQ(RoadName("entry"), "入力画面");
  EXPECT_EQ(RoadName("tidy"), "整理");
  EXPECT_EQ(RoadName("web"), "web");
  // A 40-byte unknown code is cut to 32 bytes.
  EXPECT_EQ(RoadName(std::string(40, 'x')).size(), 32u);
}

}  // namespace
}  // namespace velta
