/*
 * Tests ModifyDialogLogic and EqualIgnoringCase against real files in a temporary folder. The
 * fixture writes "velta.lst" and opens a day. Table-driven tests replay sequences of user actions,
 * encoded as Step values, and check the day list, the full list, the editing state and the edit
 * line. Other tests cover CP932 encoding, broadcasts arriving mid-edit, what Finish writes and
 * sends and in which order, the refusal of malformed lines, and file failures injected through
 * FaultyFileSystem.
 */
#include "client/modify/modify_dialog_logic.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "schedule/cp932.h"
#include "schedule/file_error.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::FaultyFileSystem;
using testing::Named;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(EqualIgnoringCaseTest, FoldsLettersButNeverTrailBytes) {
  struct Case {
    const char* name;
    std::string a;
    std::string b;
    bool equal;
  };
  // Each case is also checked with its arguments swapped, so the comparison must be symmetric.
  const Case kCases[] = {
      {"ascii-case", "6,5,Abe leave", "6,5,ABE LEAVE", true},
      {"ascii-other-text", "6,5,Abe", "6,5,Abd", false},
      {"length-differs", "6,5,Abe", "6,5,Abe ", false},
      {"full-width-case", EncodeCp932("6,5,Ａｂｅ"), EncodeCp932("6,5,ａＢＥ"),
       true},
      // "ア" is 0x83 0x41 and "ヂ" 0x83 0x61: the trail bytes look like
      // "A" and "a" but are no letters.
      {"trail-byte-kept", EncodeCp932("6,5,ア"), EncodeCp932("6,5,ヂ"), false},
      {"kanji-same", EncodeCp932("6,5,上田出張"), EncodeCp932("6,5,上田出張"),
       true},
      {"lone-lead-byte-at-end", "6,5,\x83", "6,5,\x83", true},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal) << c.name;
    EXPECT_EQ(EqualIgnoringCase(c.b, c.a), c.equal) << c.name;
  }
}

class ModifyDialogLogicTest : public ::testing::Test {
 protected:
  // Each call overwrites "velta.lst" and reopens, so cases in one loop start from fresh state.
  void Open(const std::string& file, int month, int day) {
    WriteBytes(folder_ / "velta.lst", file);
    logic_.Open(month, day);
  }

  TempFolder folder_;
  ModifyDialogLogic logic_{folder_.path()};
};

TEST_F(ModifyDialogLogicTest, DayListHoldsTheDayInListOrderWithoutZeros) {
  struct Case {
    const char* name;
    const char* file;
    int month, day;
    LineList day_list;
  };
  // "6,50,Oda" pads to "06,50" and stays out of day 5; "10,1" and "1,10" pad to "10,01" and
  // "01,10", so October 1 and January 10 never mix.
  const Case kCases[] = {
      {"june-5-by-member",
       "6,5,Ueda trip\r\n6,15,Ito\r\n6,5,Abe leave\r\n",
       6,
       5,
       {"6,5,Abe leave", "6,5,Ueda trip"}},
      {"stored-with-zeros",
       "06,05,Abe leave\r\n6,50,Oda\r\n",
       6,
       5,
       {"6,5,Abe leave"}},
      {"one-padded-field",
       "6,05,Ito\r\n06,5,Abe\r\n",
       6,
       5,
       {"6,5,Abe", "6,5,Ito"}},
      {"letter-case-ignored",
       "6,5,ueda\r\n6,5,Abe\r\n6,5,abe\r\n",
       6,
       5,
       {"6,5,Abe", "6,5,abe", "6,5,ueda"}},
      {"october-1", "10,1,A\r\n1,10,B\r\n10,10,C\r\n", 10, 1, {"10,1,A"}},
      {"january-10", "10,1,A\r\n1,10,B\r\n10,10,C\r\n", 1, 10, {"1,10,B"}},
      {"day-without-lines", "6,4,Abe\r\n6,6,Abe\r\n", 6, 5, {}},
      {"empty-file", "", 6, 5, {}},
  };
  // Besides the day list, each case checks that opening left the full list and the file byte for
  // byte as they were.
  for (const Case& c : kCases) {
    Open(c.file, c.month, c.day);
    EXPECT_EQ(logic_.DayList(), c.day_list) << c.name;
    EXPECT_EQ(JoinLines(logic_.FullList()), c.file) << c.name;
    EXPECT_EQ(ReadBytes(folder_ / "velta.lst"), c.file) << c.name;
  }
}

// One user action on the dialog.
struct Step {
  // kNoSelection selects nothing. kType sets the edit line without any check; the others call the
  // logic command of the same name.
  enum Kind { kSelect, kNoSelection, kModify, kType, kApply, kEnter, kDelete };
  Kind kind;
  size_t row = 0;         // kSelect
  std::string text = {};  // kType
};

Step Select(size_t row) { return {Step::kSelect, row}; }
Step Type(std::string text) { return {Step::kType, 0, std::move(text)}; }
const Step kNoSelection{Step::kNoSelection};
const Step kModify{Step::kModify};
const Step kApply{Step::kApply};
const Step kEnter{Step::kEnter};
const Step kDelete{Step::kDelete};

TEST_F(ModifyDialogLogicTest, EditsActOnBothListsAsShown) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<Step> steps;
    LineList day_list;
    LineList full_list;
    bool editing;
    std::string edit_text;
  };
  // In the first two cases both day rows find the first "6,5,Abe x" stored, so either selection
  // deletes the first line and the later one remains.
  const Case kCases[] = {
      {"delete-second-of-two-equal-removes-first",
       "6,5,Abe x\r\n7,1,Ito\r\n6,5,Abe x\r\n",
       {Select(1), kDelete},
       {"6,5,Abe x"},
       {"7,1,Ito", "6,5,Abe x"},
       false,
       ""},
      {"delete-first-of-two-equal-removes-first",
       "6,5,Abe x\r\n7,1,Ito\r\n6,5,Abe x\r\n",
       {Select(0), kDelete},
       {"6,5,Abe x"},
       {"7,1,Ito", "6,5,Abe x"},
       false,
       ""},
      {"equal-ignoring-case-removes-first",
       "6,5,abe\r\n6,5,Abe\r\n",
       {Select(0), kDelete},  // "6,5,Abe" is shown first
       {"6,5,abe"},
       {"6,5,Abe"},
       false,
       ""},
      {"modify-then-select-other-replaces-other",
       "6,5,Abe a\r\n1,1,Oda\r\n6,5,Ueda b\r\n",
       {Select(0), kModify, Select(1), Type("6,5,Ueda c"), kApply},
       {"6,5,Abe a", "6,5,Ueda c"},
       {"6,5,Abe a", "1,1,Oda", "6,5,Ueda c"},
       false,
       ""},
      {"modify-takes-line-into-edit-line",
       "6,5,Abe a\r\n",
       {Select(0), kModify},
       {"6,5,Abe a"},
       {"6,5,Abe a"},
       true,
       "6,5,Abe a"},
      {"enter-applies-while-editing",
       "6,5,Abe a\r\n",
       {Select(0), kModify, Type("6,5,Abe b"), kEnter},
       {"6,5,Abe b"},
       {"6,5,Abe b"},
       false,
       ""},
      {"apply-without-editing-appends-to-both",
       "6,5,Abe a\r\n7,1,Ito\r\n",
       {Type("6,5,Oda new"), kApply},
       {"6,5,Abe a", "6,5,Oda new"},
       {"6,5,Abe a", "7,1,Ito", "6,5,Oda new"},
       false,
       ""},
      {"appended-line-can-be-deleted-again",
       "6,5,Abe a\r\n",
       {Type("6,5,Oda new"), kApply, Select(1), kDelete},
       {"6,5,Abe a"},
       {"6,5,Abe a"},
       false,
       ""},
      {"enter-without-editing-appends-to-full-only",
       "6,5,Abe a\r\n",
       {Type("6,5,Oda new"), kEnter},
       {"6,5,Abe a"},
       {"6,5,Abe a", "6,5,Oda new"},
       false,
       ""},
      {"enter-on-empty-ends-editing",
       "6,5,Abe a\r\n",
       {Select(0), kModify, Type(""), kEnter},
       {"6,5,Abe a"},
       {"6,5,Abe a"},
       false,
       ""},
      {"apply-on-empty-does-nothing",
       "6,5,Abe a\r\n",
       {Select(0), kModify, Type(""), kApply},
       {"6,5,Abe a"},
       {"6,5,Abe a"},
       true,
       ""},
      {"stored-zeros-deleted",
       "06,05,Abe x\r\n6,5,Ito\r\n",
       {Select(0), kDelete},
       {"6,5,Ito"},
       {"6,5,Ito"},
       false,
       ""},
      {"stored-zeros-replaced",
       "1,1,Oda\r\n06,05,Abe x\r\n",
       {Select(0), kModify, Type("6,5,Abe y"), kApply},
       {"6,5,Abe y"},
       {"1,1,Oda", "6,5,Abe y"},
       false,
       ""},
      {"exact-line-wins-over-zeros",
       "06,05,Abe\r\n6,5,Abe\r\n",
       {Select(0), kDelete, Select(0), kDelete},
       {},
       {},
       false,
       ""},
      {"no-selection-changes-nothing",
       "6,5,Abe a\r\n",
       {kDelete, kModify, Select(0), kModify, kNoSelection, Type("x"), kApply,
        kDelete},
       {"6,5,Abe a"},
       {"6,5,Abe a"},
       true,
       "x"},
  };
  for (const Case& c : kCases) {
    Open(c.file, 6, 5);
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::kSelect:
          logic_.Select(step.row);
          break;
        case Step::kNoSelection:
          logic_.Select(std::nullopt);
          break;
        case Step::kModify:
          logic_.Modify();
          break;
        case Step::kType:
          logic_.SetEditText(step.text);
          break;
        case Step::kApply:
          logic_.Apply();
          break;
        case Step::kEnter:
          logic_.Enter();
          break;
        case Step::kDelete:
          logic_.Delete();
          break;
      }
    }
    EXPECT_EQ(logic_.DayList(), c.day_list) << c.name;
    EXPECT_EQ(logic_.FullList(), c.full_list) << c.name;
    EXPECT_EQ(logic_.Editing(), c.editing) << c.name;
    EXPECT_EQ(logic_.EditText(), c.edit_text) << c.name;
  }
}

TEST_F(ModifyDialogLogicTest, TypedTextIsStoredAsShiftJis) {
  Open("6,5,Abe a\r\n", 6, 5);
  logic_.Select(0);
  logic_.Modify();
  logic_.SetEditText("6,5,上田出張");
  logic_.Apply();
  // The UTF-8 text typed is stored as its CP932 encoding.
  EXPECT_EQ(logic_.FullList(), LineList{EncodeCp932("6,5,上田出張")});

  logic_.SetEditText("6,5,Abe 😀");
  // An emoji has no CP932 code, so both commands throw and leave the lists and the edit text as
  // they were.
  EXPECT_THROW(logic_.Apply(), EncodingError);
  EXPECT_THROW(logic_.Enter(), EncodingError);
  EXPECT_EQ(logic_.FullList(), LineList{EncodeCp932("6,5,上田出張")});
  EXPECT_EQ(logic_.DayList().size(), 1u);
  EXPECT_EQ(logic_.EditText(), "6,5,Abe 😀");
}

TEST_F(ModifyDialogLogicTest, BroadcastReplacesTheFullListAndRefindsTheLine) {
  Open("6,5,Abe\r\n6,5,Ueda\r\n", 6, 5);
  logic_.Select(1);
  // The inserted "1,1,New" shifts "6,5,Ueda" from index 1 to index 2, and the selection follows
  // it.
  EXPECT_EQ(logic_.RememberedPosition(), 1u);
  logic_.ReplaceFullList({"1,1,New", "6,5,Abe", "6,5,Ueda"});
  EXPECT_EQ(logic_.RememberedPosition(), 2u);
  logic_.Delete();
  EXPECT_EQ(logic_.FullList(), (LineList{"1,1,New", "6,5,Abe"}));

  // A replaced line that the broadcast dropped is kept as a new line.
  logic_.Select(0);
  logic_.Modify();
  // This broadcast drops "6,5,Abe", so no stored line is left. The pending removal of "6,5,Ueda"
  // is skipped, and Apply appends the changed line.
  logic_.ReplaceFullList({"1,1,New"});
  EXPECT_EQ(logic_.RememberedPosition(), std::nullopt);
  logic_.SetEditText("6,5,Abe changed");
  logic_.Apply();
  EXPECT_EQ(logic_.FullList(), (LineList{"1,1,New", "6,5,Abe changed"}));
}

TEST_F(ModifyDialogLogicTest, FinishSendsOnlyWhatTheUserChanged) {
  std::vector<std::string> calls;
  std::vector<ListChange> sent;
  logic_.OnReloadWeekStrip = [&] {
    // The reload records "velta.tmp" as it is read, which proves the file was written before the
    // week strip reloads, and "a" proves the send comes after it.
    calls.push_back("reload:" + ReadBytes(folder_ / "velta.tmp"));
  };
  logic_.OnSendChange = [&](const ListChange& change, const LineList&) {
    calls.push_back("a");
    sent.push_back(change);
  };
  Open("6,5,Abe\r\n7,1,Ito\r\n6,5,Oda\r\n", 6, 5);
  logic_.Select(0);
  logic_.Delete();
  logic_.Select(0);  // "6,5,Oda"
  logic_.Modify();
  logic_.SetEditText("6,5,Oda pm");
  logic_.Apply();
  logic_.SetEditText("6,5,Ueda");
  logic_.Enter();
  logic_.Finish();
  // After "6,5,Abe" is deleted, "6,5,Oda" sits at index 1 and is replaced there; Enter then
  // appends "6,5,Ueda", giving this file content.
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "reload:7,1,Ito\r\n6,5,Oda pm\r\n6,5,Ueda\r\n", "a"}));
  ListChange expected;
  // The replacement is recorded as a removal followed by an add, after the earlier deletion and
  // before Enter's add.
  expected.steps = {{ChangeStep::Op::kRemove, "6,5,Abe", 0},
                    {ChangeStep::Op::kRemove, "6,5,Oda", 0},
                    {ChangeStep::Op::kAdd, "6,5,Oda pm", 0},
                    {ChangeStep::Op::kAdd, "6,5,Ueda", 0}};
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], expected);
  EXPECT_TRUE(logic_.DayList().empty());
  // velta.lst is the server's to write.
  EXPECT_EQ(ReadBytes(folder_ / "velta.lst"),
            "6,5,Abe\r\n7,1,Ito\r\n6,5,Oda\r\n");

  // Without changes, or with a line added and taken back, nothing goes.
  calls.clear();
  std::filesystem::remove(folder_ / "velta.tmp");
  Open("7,1,Ito\r\n", 6, 5);
  logic_.SetEditText("6,5,New");
  logic_.Apply();
  logic_.Select(0);
  // The removal of the line just added cancels its add, so no steps remain and Finish writes and
  // sends nothing.
  logic_.Delete();
  EXPECT_FALSE(logic_.HasChanges());
  logic_.Finish();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "velta.tmp"));
}

TEST_F(ModifyDialogLogicTest, PendingEditsStayOnTopOfABroadcast) {
  Open("6,5,Abe\r\n6,5,Ueda\r\n", 6, 5);
  logic_.Select(0);
  logic_.Delete();
  logic_.SetEditText("6,5,Oda");
  logic_.Enter();
  // Another member added a line meanwhile.
  logic_.ReplaceFullList({"6,5,Abe", "6,5,Ueda", "9,9,Ito"});
  // Rebuild applies the pending steps to the broadcast list: "6,5,Abe" is removed, and "6,5,Oda"
  // is appended after the other member's "9,9,Ito".
  EXPECT_EQ(logic_.FullList(), (LineList{"6,5,Ueda", "9,9,Ito", "6,5,Oda"}));
  // And another one deleted the line this user deleted too: skipped.
  logic_.ReplaceFullList({"6,5,Ueda"});
  // The removal finds no "6,5,Abe" and is skipped, but it stays pending, so HasChanges remains
  // true.
  EXPECT_EQ(logic_.FullList(), (LineList{"6,5,Ueda", "6,5,Oda"}));
  EXPECT_TRUE(logic_.HasChanges());
}

TEST_F(ModifyDialogLogicTest, RefusesLinesThatAreNoScheduleLines) {
  Open("6,5,Abe\r\n", 6, 5);
  for (const char* bad : {"Abe", "6,5", "13,5,Abe", "6,32,Abe", "0,5,x",
                          "6,5,Abe,extra", "x,5,Abe", ",,"}) {
    logic_.SetEditText(bad);
    EXPECT_THROW(logic_.Apply(), std::runtime_error) << bad;
    EXPECT_THROW(logic_.Enter(), std::runtime_error) << bad;
    logic_.Select(0);
    logic_.Modify();
    logic_.SetEditText(bad);
    EXPECT_THROW(logic_.Apply(), std::runtime_error) << bad;
    logic_.Select(std::nullopt);
    logic_.SetEditText("");
    // Enter on an empty line ends the editing state before the next round.
    logic_.Enter();  // ends the editing state
  }
  EXPECT_EQ(logic_.FullList(), LineList{"6,5,Abe"});
  EXPECT_FALSE(logic_.HasChanges());
  // An empty text after the day, leading zeros and the largest month and day are all accepted.
  for (const char* good : {"6,5,", "06,05,Abe", "12,31,x"}) {
    EXPECT_TRUE(IsValidModifiedLine(good)) << good;
  }
}

TEST(ModifyDialogLogicFailureTest, FileFailuresStopBeforeAnythingChanges) {
  TempFolder folder;
  FaultyFileSystem files;
  files.error_number = EACCES;
  ModifyDialogLogic logic(folder.path(), files);
  bool notified = false;
  logic.OnReloadWeekStrip = [&] { notified = true; };
  logic.OnSendChange = [&](const ListChange&, const LineList&) {
    notified = true;
  };

  // The folder has no "velta.lst" yet, so the first open fails.
  EXPECT_THROW(logic.Open(6, 5), FileError);  // no "velta.lst"

  WriteBytes(folder / "velta.lst", "6,5,Abe\r\n");
  logic.Open(6, 5);
  files.fail_read = Named("velta.lst");
  EXPECT_THROW(logic.Open(6, 5), FileError);
  // After the read fails, the day list from the earlier open stays.
  EXPECT_EQ(logic.DayList(), LineList{"6,5,Abe"});

  files.fail_write = Named("velta.tmp");
  logic.SetEditText("6,5,Ito");
  logic.Apply();
  // The write of "velta.tmp" fails, so Finish throws before any callback runs. The added line and
  // the pending change stay, and no file is created.
  EXPECT_THROW(logic.Finish(), FileError);
  EXPECT_FALSE(notified);
  EXPECT_EQ(logic.DayList(), (LineList{"6,5,Abe", "6,5,Ito"}));
  EXPECT_TRUE(logic.HasChanges());
  EXPECT_FALSE(std::filesystem::exists(folder / "velta.tmp"));
}

}  // namespace
}  // namespace velta
