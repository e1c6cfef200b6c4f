/*
 * Tests four paths: export of CP932 lines in both encodings, an export-and-import round trip, the
 * CSV cell parser, and import of spreadsheet-style tables with row-numbered problems. Sjis
 * converts the UTF-8 literals in this file to CP932, so both the lines and the expected bytes can
 * be written readably.
 */
#include "schedule/list_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schedule/cp932.h"

namespace velta {
namespace {

std::string Sjis(std::string_view utf8) { return EncodeCp932(utf8); }

LineList SjisLines(std::initializer_list<std::string_view> lines) {
  LineList out;
  for (std::string_view line : lines) out.push_back(Sjis(line));
  return out;
}

// Both a name and a longer name beginning with it are listed, to test that the longest one is
// taken.
const std::vector<std::string> kMembers = {Sjis("山田"), Sjis("山田太郎"),
                                           Sjis("佐藤")};

TEST(ListCsv, ExportSplitsTheNameAndQuotesCells) {
  const LineList lines = SjisLines({
      "5,3,山田午前半休",
      "5,4,山田太郎\"至急\"会議",  // the longer name wins; quotes doubled
      "12,24,忘年会",              // no member name
      "1,2,3,4,第2月曜",           // nth-weekday line: left out
      "",
  });
  const CsvExport csv =
      ExportListCsv(lines, kMembers, std::nullopt, CsvEncoding::kUtf8Bom);
  EXPECT_EQ(csv.bytes,
            "\xEF\xBB\xBF"
            "日付,名前,予定\r\n"
            "5/3,山田,午前半休\r\n"
            "5/4,山田太郎,\"\"\"至急\"\"会議\"\r\n"
            "12/24,,忘年会\r\n");
  EXPECT_EQ(csv.rows, 3);
  // The nth-weekday line is counted; the empty line is left out without being counted, so the
  // count is 1.
  EXPECT_EQ(csv.skipped, 1);

  // Shift-JIS is the default: the same table in CP932 bytes, no mark.
  const CsvExport sjis = ExportListCsv(lines, kMembers, 5);
  EXPECT_EQ(sjis.bytes, Sjis("日付,名前,予定\r\n5/3,山田,午前半休\r\n"
                             "5/4,山田太郎,\"\"\"至急\"\"会議\"\r\n"));
  EXPECT_EQ(sjis.rows, 2);
}

TEST(ListCsv, RoundTripGivesTheSameLines) {
  const LineList lines = SjisLines({"5,3,山田午前半休", "5,4,山田太郎\"A\"棟",
                                    "9,25,佐藤外出(14時戻り)", "12,24,忘年会",
                                    "2,29,表計算ソフト研修"});
  for (const CsvEncoding encoding :
       {CsvEncoding::kShiftJis, CsvEncoding::kUtf8Bom}) {
    const CsvExport csv =
        ExportListCsv(lines, kMembers, std::nullopt, encoding);
    // No encoding is passed; import must recognise the mark or the CP932 bytes by itself.
    const CsvImport back = ImportListCsv(csv.bytes);
    EXPECT_EQ(back.lines, lines);
    EXPECT_TRUE(back.problems.empty());
  }
}

TEST(ListCsv, ParseHandlesQuotesCommasAndLineEnds) {
  const std::vector<std::vector<std::string>> rows =
      ParseCsv("a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"two\nlines\",,x\ry\n");
  const std::vector<std::vector<std::string>> expected = {
      {"a", "b,c", "say \"hi\""}, {"two\nlines", "", "x"}, {"y"}};
  EXPECT_EQ(rows, expected);
  EXPECT_TRUE(ParseCsv("").empty());
}

TEST(ListCsv, ImportReadsSpreadsheetTablesAndNamesBadRows) {
  // As a spreadsheet saves it: UTF-8 without a mark, years in the dates, a
  // comma and a line end inside cells.
  const CsvImport in = ImportListCsv(
      "日付,名前,予定\n"
      "2026/9/25,佐藤,\"会議,A室\"\n"
      "2026-10-01,,\"全体\n朝礼\"\n"
      "\n"
      "13/1,山田,年休\n"
      "9/26,山田,\n"
      "9/27,山田,年休\n");
  // The years are dropped, the dates written unpadded, the comma turned into the full-width one
  // and the line end into a space.
  EXPECT_EQ(in.lines, SjisLines({"9,25,佐藤会議，A室", "10,1,全体 朝礼",
                                 "9,27,山田年休"}));
  EXPECT_EQ(in.commas_replaced, 1);
  ASSERT_EQ(in.problems.size(), 2u);
  EXPECT_EQ(in.problems[0], "5行目: 日付が読めません (13/1)");
  EXPECT_EQ(in.problems[1], "6行目: 予定がありません");

  // Shift-JIS without a header; a character CP932 lacks is named.
  const CsvImport sjis = ImportListCsv(Sjis("5/3,山田,年休\r\n"));
  EXPECT_EQ(sjis.lines, SjisLines({"5,3,山田年休"}));
  // CP932 has no such character; the failing conversion's message, naming the code point, becomes
  // the row's problem.
  const CsvImport emoji = ImportListCsv("5/3,山田,\xF0\x9F\x98\x80\n");
  EXPECT_TRUE(emoji.lines.empty());
  ASSERT_EQ(emoji.problems.size(), 1u);
  EXPECT_NE(emoji.problems[0].find("U+1F600"), std::string::npos);
}

}  // namespace
}  // namespace velta
