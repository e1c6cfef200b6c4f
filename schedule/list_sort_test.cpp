/*
 * Tests the list maintenance routines three ways: fixed cases of the in-memory steps, a randomized
 * comparison of each file routine with a pass-by-pass reference on disk, and file behavior on line
 * ends, empty files and write failures. The reference rereads the file for every pass and adds
 * lines one at a time to a WorkingList. Any difference between the single-write code and the
 * described passes therefore shows up as differing file bytes.
 */
#include "schedule/list_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "schedule/file_error.h"
#include "schedule/test_support.h"

namespace velta {
namespace {

using testing::FaultyFileSystem;
using testing::Named;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

LineList Sorted(LineList lines) {
  ListCollator collator;
  return SortListLines(std::move(lines), collator);
}

TEST(SortListTest, OrdersByMonthDayAndRestWithoutLeadingZeros) {
  struct Case {
    const char* name;
    LineList in;
    LineList out;
  };
  // These cases pin the collator's rules. Letter case is ignored first and only breaks a tie by
  // bytes. An empty line sorts first, and a line without a date ("abc") sorts after the dated one
  // here.
  const Case kCases[] = {
      {"month-then-day",
       {"10,1,Abe", "2,3,Ito", "1,15,Ueda", "1,5,Oda"},
       {"1,5,Oda", "1,15,Ueda", "2,3,Ito", "10,1,Abe"}},
      {"stored-zeros-removed", {"12,31,X", "01,05,X"}, {"1,5,X", "12,31,X"}},
      {"same-day-by-member-then-text",
       {"5,3,\x8e\x52\x93\x63\x94\xbc\x8b\x78", "5,3,Ueda", "5,3,Abe2",
        "5,3,Abe1"},
       {"5,3,Abe1", "5,3,Abe2", "5,3,Ueda",
        "5,3,\x8e\x52\x93\x63\x94\xbc\x8b\x78"}},
      {"letter-case-ignored", {"5,3,Ito", "5,3,abe"}, {"5,3,abe", "5,3,Ito"}},
      {"case-ties-by-bytes", {"5,3,abe", "5,3,ABE"}, {"5,3,ABE", "5,3,abe"}},
      {"empty-line-first", {"1,1,a", "", "abc"}, {"", "1,1,a", "abc"}},
      {"empty-list", {}, {}},
      {"two-digit-day-zero-kept",
       {"1,10,x", "1,20,x", "1,3,x"},
       {"1,3,x", "1,10,x", "1,20,x"}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Sorted(c.in), c.out) << c.name;
  }
}

TEST(MonthFilterTest, DeletesOrKeepsOneMonth) {
  // Month 1 must not match October to December. After padding, "1,5,a" is "01,05,a" while "10,1,b"
  // starts with "10", so the two-byte key "01" tells them apart. Month 0 (key "00") matches
  // nothing, so delete keeps every line.
  const LineList kLines = {"1,5,a", "10,1,b", "11,3,c", "12,1,d",
                           "",      "1,31,e", "2,1,f"};
  ListCollator collator;
  EXPECT_EQ(DeleteMonthLines(kLines, 1, collator),
            (LineList{"", "2,1,f", "10,1,b", "11,3,c", "12,1,d"}));
  EXPECT_EQ(KeepOnlyMonthLines(kLines, 1, collator),
            (LineList{"1,5,a", "1,31,e"}));
  EXPECT_EQ(KeepOnlyMonthLines(kLines, 7, collator), LineList{});
  EXPECT_EQ(
      DeleteMonthLines(kLines, 0, collator),
      (LineList{"", "1,5,a", "1,31,e", "2,1,f", "10,1,b", "11,3,c", "12,1,d"}));
}

TEST(MonthFilterTest, MonthKeys) {
  EXPECT_EQ(MonthKey(1), "01");
  EXPECT_EQ(MonthKey(9), "09");
  EXPECT_EQ(MonthKey(10), "10");
  EXPECT_EQ(MonthKey(12), "12");
  EXPECT_EQ(MonthKey(0), "00");
}

TEST(OneLineTest, PadsAndUnpadsWithoutSorting) {
  struct Case {
    const char* in;
    const char* padded;
    const char* unpadded;
  };
  // The rules look only at fixed positions. "6,05,x" keeps its day zero when unpadded, because
  // that zero sits at position 3. "6,5" has no comma at position 5, so its day stays unpadded.
  const Case kCases[] = {
      {"6,5,x", "06,05,x", "6,5,x"},
      {"06,05,x", "06,05,x", "6,5,x"},
      {"6,05,x", "06,05,x", "6,05,x"},
      {"10,1,x", "10,01,x", "10,1,x"},
      {"12,20,x", "12,20,x", "12,20,x"},
      {"6,5", "06,5", "6,5"},
      {"", "", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(PadDateLine(c.in), c.padded) << c.in;
    EXPECT_EQ(UnpadDateLine(c.in), c.unpadded) << c.in;
  }
}

// ---------------------------------------------------------------------------
// The routines exactly as the passes are described: every pass reads the
// whole file, changes lines at fixed 1-based byte positions, adds them to a
// working list that inserts each line at its sorted place (or appends), and
// writes the file back.

// Character "n" (1-based) of a line, or 0 past its end.
char At(const std::string& line, size_t n) {
  // n is 1-based, so position n is index n - 1. Returning 0 past the end lets the rule checks read
  // any position of a short line.
  return n <= line.size() ? line[n - 1] : '\0';
}

class WorkingList {
 public:
  WorkingList(ListCollator* collator) : collator_(collator) {}
  // upper_bound places a line after all lines that compare equal to it, so equal lines keep the
  // order they were added in. Without a collator, lines are simply appended.
  void Add(const std::string& line) {
    if (collator_ == nullptr) {
      lines_.push_back(line);
      return;
    }
    auto place =
        std::upper_bound(lines_.begin(), lines_.end(), line,
                         [&](const std::string& a, const std::string& b) {
                           return collator_->Compare(a, b) < 0;
                         });
    lines_.insert(place, line);
  }
  // Clearing after the write makes the next pass start from an empty list, which it refills from
  // the file it rereads.
  void WriteTo(const std::filesystem::path& file) {
    SaveLines(file, lines_);
    lines_.clear();
  }

 private:
  ListCollator* collator_;
  LineList lines_;
};

void ReferencePadDates(const std::filesystem::path& file) {
  ListCollator collator;
  WorkingList list(&collator);
  // The first pass adds the month zero and sorts. The second pass rereads that result, inserts the
  // day zero after position 3 of lines whose position 5 is a comma, and sorts again.
  for (std::string line : LoadLines(file)) {
    if (At(line, 2) == ',') line = "0" + line;
    list.Add(line);
  }
  list.WriteTo(file);
  for (std::string line : LoadLines(file)) {
    if (At(line, 5) == ',') line = line.substr(0, 3) + "0" + line.substr(3);
    list.Add(line);
  }
  list.WriteTo(file);
}

void ReferenceUnpadDates(const std::filesystem::path& file) {
  WorkingList list(nullptr);
  // These passes keep the line order (no collator). The day zero at position 4 is removed first,
  // then the month zero at position 1, and each pass is written to disk before the next one reads
  // it.
  for (std::string line : LoadLines(file)) {
    if (At(line, 4) == '0') line = line.substr(0, 3) + line.substr(4);
    list.Add(line);
  }
  list.WriteTo(file);
  for (std::string line : LoadLines(file)) {
    if (At(line, 1) == '0') line = line.substr(1);
    list.Add(line);
  }
  list.WriteTo(file);
}

void ReferenceMonthFilter(const std::filesystem::path& file, int month,
                          bool keep_only) {
  const std::string key =
      month < 10 ? "0" + std::to_string(month) : std::to_string(month);
  ReferencePadDates(file);
  ListCollator collator;
  WorkingList list(&collator);
  for (const std::string& line : LoadLines(file)) {
    // The filtered lines go through a sorting list again, so the reference also sorts between
    // filtering and unpadding.
    if ((line.substr(0, 2) == key) == keep_only) list.Add(line);
  }
  list.WriteTo(file);
  ReferenceUnpadDates(file);
}

// Random lines of every shape the rules react to.
std::string RandomLine(std::mt19937& random) {
  auto pick = [&](std::initializer_list<const char*> choices) {
    std::uniform_int_distribution<size_t> d(0, choices.size() - 1);
    return std::string(*(choices.begin() + d(random)));
  };
  auto number = [&](int low, int high) {
    return std::to_string(
        std::uniform_int_distribution<int>(low, high)(random));
  };
  const char* const kana = "\x82\xa0\x83\x5c\x95\x5c";  // あソ表
  // Cases 0, 1 and 2 each come up one time in ten, and the default comes up seven in ten. The
  // default varies zero prefixes, out-of-range months and days, member forms, and trailing commas
  // or text.
  switch (std::uniform_int_distribution<int>(0, 9)(random)) {
    case 0:
      return "";
    case 1:
      return pick({"abc", "a", "0", "00", ",", ",,", "1", "12", "1,", "0,5",
                   "abc0def", "x,1,2", "2000,2,1,2,2,\x90\xac",
                   "1999,1,10,10,\x91\xcc"});
    case 2: {  // several hundred bytes
      std::string line = number(1, 12) + "," + number(1, 31) + ",";
      const int repeat = std::uniform_int_distribution<int>(100, 300)(random);
      for (int i = 0; i < repeat; ++i) line += kana;
      return line;
    }
    default: {
      std::string month = pick({"", "0", "00"}) + number(0, 13);
      std::string day = pick({"", "", "0"}) + number(0, 32);
      std::string line = month + "," + day + "," +
                         pick({"Abe", "abe", "ABE", "Ito", "\x8e\x52\x93\x63",
                               "\xcc\xa7\xb2\xd9", ""}) +
                         pick({"", "x", kana, "0", ",extra", ",,", " a"});
      return line;
    }
  }
}

TEST(ListSortReferenceTest, OneWriteEqualsTheFourPassesOnDisk) {
  std::mt19937 random(20240601);
  TempFolder folder;
  const auto expected_file = folder / "expected.lst";
  const auto actual_file = folder / "velta.lst";
  // Using round % 5 over 300 rounds runs each of the five routines 60 times, each on a fresh list
  // of 0 to 40 random lines with a month from 0 to 13.
  for (int round = 0; round < 300; ++round) {
    LineList lines;
    const int count = std::uniform_int_distribution<int>(0, 40)(random);
    for (int i = 0; i < count; ++i) lines.push_back(RandomLine(random));
    const int month = std::uniform_int_distribution<int>(0, 13)(random);

    const int routine = round % 5;
    SaveLines(expected_file, lines);
    SaveLines(actual_file, lines);
    switch (routine) {
      case 0:
        ReferencePadDates(expected_file);
        PadDates(actual_file);
        break;
      case 1:
        ReferenceUnpadDates(expected_file);
        UnpadDates(actual_file);
        break;
      case 2:
        ReferencePadDates(expected_file);
        ReferenceUnpadDates(expected_file);
        SortListFile(actual_file);
        break;
      case 3:
        ReferenceMonthFilter(expected_file, month, false);
        DeleteMonth(actual_file, month);
        break;
      case 4:
        ReferenceMonthFilter(expected_file, month, true);
        KeepOnlyMonth(actual_file, month);
        break;
    }
    ASSERT_EQ(ReadBytes(actual_file), ReadBytes(expected_file))
        << "round " << round << " routine " << routine << " month " << month;
  }
}

TEST(ListSortFileTest, WritesCrLfOnceAndKeepsAnEmptyFileEmpty) {
  TempFolder folder;
  const auto file = folder / "velta.lst";
  // A lone LF, a CR LF and a lone CR all end lines, and the lone CR leaves an empty last line. The
  // result has one CR LF per line with the empty line first, and the faulty file system counts
  // exactly one write.
  WriteBytes(file, "2,3,b\n01,05,a\r\n\r");
  FaultyFileSystem file_system;
  SortListFile(file, file_system);
  EXPECT_EQ(ReadBytes(file), "\r\n1,5,a\r\n2,3,b\r\n");
  EXPECT_EQ(file_system.writes, 1);

  // A file with no lines is written back as zero bytes, not as a single line end.
  WriteBytes(file, "");
  SortListFile(file);
  EXPECT_EQ(ReadBytes(file), "");
}

TEST(ListSortFileTest, FailuresLeaveTheFileAsItWas) {
  TempFolder folder;
  const auto file = folder / "velta.lst";
  // With no list file, both routines fail and no leftover file appears in the folder.
  EXPECT_THROW(SortListFile(file), FileError);
  EXPECT_THROW(DeleteMonth(file, 1), FileError);
  EXPECT_TRUE(folder.Entries().empty());

  WriteBytes(file, "2,3,b\r\n1,5,a\r\n");
  FaultyFileSystem file_system;
  file_system.fail_write = Named("velta.lst");
  file_system.error_number = ENOSPC;
  // A failed write to the list file must leave its old bytes in place for both routines.
  EXPECT_THROW(SortListFile(file, file_system), FileError);
  EXPECT_THROW(KeepOnlyMonth(file, 2, file_system), FileError);
  EXPECT_EQ(ReadBytes(file), "2,3,b\r\n1,5,a\r\n");
}

}  // namespace
}  // namespace velta
