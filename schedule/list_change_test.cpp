/*
 * Tests for schedule change steps: how they are written as CR LF text and read back, how
 * NoticeAssembler cuts a byte stream into bare, change, signed and hello notices, how
 * ApplyListChange edits a list, and how ListShowsChange judges a published list. Each test builds
 * its own assembler or collator, so no state passes between tests. The signed-notice test runs the
 * same bytes through pieces of 1, 7 and all bytes to show that results do not depend on how
 * receives split them.
 */
#include "schedule/list_change.h"

#include <gtest/gtest.h>

#include <string>

namespace velta {
namespace {

using Op = ChangeStep::Op;
using Result = NoticeAssembler::Result;

TEST(ListChangeTest, EveryStepTravelsThroughItsText) {
  ListChange change;
  change.steps = {{Op::kAdd, "5,3,\x8e\x52\x93\x63", 0},  // 山田
                  {Op::kRemove, "5,3,old", 0},
                  {Op::kDeleteMonth, {}, 1},
                  {Op::kKeepOnlyMonth, {}, 12},
                  {Op::kReplaceAll, {}, 0},
                  {Op::kAdd, "", 0}};
  const std::string body = EncodeChangeBody(change);
  EXPECT_EQ(body,
            "+5,3,\x8e\x52\x93\x63\r\n-5,3,old\r\nD1\r\nK12\r\nR\r\n+\r\n");
  EXPECT_EQ(DecodeChangeBody(body), change);
  // LENGTH 8 is the body "+5,3,x\r\n": six visible bytes plus CR and LF.
  EXPECT_EQ(EncodeChangeNotice(ListChange::Add("5,3,x")), "a:8\r\n+5,3,x\r\n");
}

TEST(ListChangeTest, RefusesBodiesThatAreNoSteps) {
  // Refused are: month 13 and 0 (out of 1 to 12), a non-number month, text after "R", a missing or
  // LF-only line end, an empty line, and a lone CR inside a line.
  for (const char* body : {"?x\r\n", "D13\r\n", "D0\r\n", "Kx\r\n", "R1\r\n",
                           "+5,3,x", "+5,3,x\n", "\r\n", "+a\rb\r\n"}) {
    EXPECT_FALSE(DecodeChangeBody(body)) << body;
  }
  // An empty body is a valid empty change, the request to sort and publish again.
  EXPECT_EQ(DecodeChangeBody(""), ListChange{});
}

TEST(NoticeAssemblerTest, PutsPiecesTogetherPerNotice) {
  const std::string notice = EncodeChangeNotice(ListChange::Add("9,24,abc"));
  NoticeAssembler assembler;
  ListChange change;
  // Byte by byte: nothing complete until the last byte.
  for (std::size_t i = 0; i + 1 < notice.size(); ++i) {
    assembler.Append(notice.substr(i, 1));
    EXPECT_EQ(assembler.Next(change), Result::kNeedMore) << i;
  }
  // Only a buffer of exactly one "a" counts as a lone notice, so a part-received change notice
  // never does.
  EXPECT_FALSE(assembler.HoldsLoneNotice());
  assembler.Append(notice.substr(notice.size() - 1));
  ASSERT_EQ(assembler.Next(change), Result::kChange);
  EXPECT_EQ(change, ListChange::Add("9,24,abc"));
  EXPECT_EQ(assembler.Next(change), Result::kNeedMore);
  EXPECT_EQ(assembler.Buffered(), 0u);

  // Two notices in one receive come out one after the other.
  assembler.Append(notice + EncodeChangeNotice(ListChange::DeleteMonth(3)));
  EXPECT_EQ(assembler.Next(change), Result::kChange);
  EXPECT_EQ(assembler.Next(change), Result::kChange);
  EXPECT_EQ(change, ListChange::DeleteMonth(3));
}

TEST(NoticeAssemblerTest, TellsBareNoticesAndGarbageApart) {
  NoticeAssembler assembler;
  ListChange change;
  // A lone "a" may still become "a:..."; the caller waits, then takes it.
  assembler.Append("a");
  EXPECT_EQ(assembler.Next(change), Result::kNeedMore);
  EXPECT_TRUE(assembler.HoldsLoneNotice());
  EXPECT_TRUE(assembler.TakeLoneNotice());
  // The first take emptied the buffer, so there is no lone "a" left.
  EXPECT_FALSE(assembler.TakeLoneNotice());

  // Bare notices before a notice with a change.
  assembler.Append("aaa:8\r\n+5,3,x\r\n");
  // The first two "a"s are bare notices taken as one result; the third starts "a:8".
  EXPECT_EQ(assembler.Next(change), Result::kBare);
  EXPECT_EQ(assembler.Next(change), Result::kChange);

  for (const char* garbage :
       {"GET / HTTP/1.0\r\n\r\n", "\x16\x03\x01", "a:x\r\n", "a:4\r\n?x\r\n",
        "a:123456789012345"}) {
    NoticeAssembler fresh;
    fresh.Append(garbage);
    Result result = fresh.Next(change);
    while (result == Result::kBare) result = fresh.Next(change);
    EXPECT_EQ(result, Result::kGarbage) << garbage;
  }
  NoticeAssembler big;
  // 99,999,999 exceeds kMaxChangeBodyBytes (8,388,608), so it is rejected as soon as the length
  // line arrives, before any body.
  big.Append("a:99999999\r\n");
  EXPECT_EQ(big.Next(change), Result::kTooLong);
}

TEST(NoticeAssemblerTest, TakesSignedNoticesAndTheHelloInAnyPieces) {
  SignedChange sent{ListChange::Add("9,24,佐藤年休"), "佐藤", "entry"};
  const std::string payload = EncodeSignedPayload(sent);
  const std::string mac(64, 'f');
  const std::string bytes = std::string(kClientHello) +
                            EncodeSignedNotice(12, mac, payload) + "a";
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, bytes.size()}) {
    NoticeAssembler assembler;
    std::vector<Result> results;
    SignedNotice notice;
    ListChange change;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      assembler.Append(std::string_view(bytes).substr(at, piece));
      for (Result r; (r = assembler.Next(change, &notice)) != Result::kNeedMore;)
        results.push_back(r);
    }
    EXPECT_EQ(results, (std::vector<Result>{Result::kHello, Result::kSigned}))
        << piece;
    EXPECT_EQ(notice.number, 12u);
    EXPECT_EQ(notice.mac, mac);
    EXPECT_EQ(notice.payload, payload);
    // The trailing "a" stays buffered as a lone notice whatever the piece size.
    EXPECT_TRUE(assembler.HoldsLoneNotice());
  }
  const std::optional<SignedChange> decoded = DecodeSignedPayload(payload);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->change, sent.change);
  EXPECT_EQ(decoded->member, "佐藤");
  EXPECT_EQ(decoded->road, "entry");
  // Without name and road, a payload is a change body.
  EXPECT_EQ(DecodeSignedPayload("D8\r\n")->change, ListChange::DeleteMonth(8));

  // A history request carries a count and no steps.
  const std::optional<SignedChange> query =
      DecodeSignedPayload(EncodeSignedPayload({{}, "佐藤", "", 50}));
  ASSERT_TRUE(query);
  EXPECT_EQ(query->history, 50);
  EXPECT_EQ(query->member, "佐藤");

  // Rejected: an unknown step letter, missing CR LF, a CR inside a name line, a count of 0 or over
  // kMaxHistoryRequest (1000), a count followed by steps, and a non-numeric count.
  for (const char* bad : {"Nx\r\n?\r\n", "Wroad", "+1,1,x", "N\r\nW\rx\r\n",
                          "Q0\r\n", "Q1001\r\n", "Q5\r\n+1,1,x\r\n",
                          "Qx\r\n", "Q5"}) {
    EXPECT_FALSE(DecodeSignedPayload(bad)) << bad;
  }
  for (const char* garbage : {"V2\r\n", "Vx", "A;", "A:1 x 00\r\nx",
                              "A:1 1\r\nx", "A:1 1 a b\r\nx",
                              "A:123456789 1 a\r\n"}) {
    NoticeAssembler fresh;
    fresh.Append(garbage);
    ListChange change;
    SignedNotice notice;
    EXPECT_EQ(fresh.Next(change, &notice), Result::kGarbage) << garbage;
  }
  NoticeAssembler big;
  // A well-formed signed header whose length is over the limit is kTooLong, not garbage.
  big.Append("A:99999999 1 00\r\n");
  ListChange change;
  SignedNotice notice;
  EXPECT_EQ(big.Next(change, &notice), Result::kTooLong);
}

TEST(ApplyListChangeTest, AppliesToTheListAsItIsNow) {
  // Built with the locale name given as an empty string.
  ListCollator collator("");
  LineList list = {"5,3,a", "06,05,b", "1,5,c", "10,1,d"};
  // The line stored with leading zeros is found by its published form.
  ListChange change;
  change.steps = {{Op::kRemove, "6,5,b", 0},
                  {Op::kRemove, "7,7,gone", 0},
                  {Op::kAdd, "7,7,new", 0}};
  // Only the absent "7,7,gone" is skipped; the added line goes to the end, since add and remove
  // steps do not sort.
  EXPECT_EQ(ApplyListChange(change, list, collator), 1u);
  EXPECT_EQ(list, (LineList{"5,3,a", "1,5,c", "10,1,d", "7,7,new"}));

  LineList months = {"1,5,c", "10,1,d", "", "12,1,e"};
  ApplyListChange(ListChange::DeleteMonth(1), months, collator);
  // A month step sorts the list, so the empty line comes first; month 10 survives month 1's
  // deletion, so months are matched as numbers, not as prefixes.
  EXPECT_EQ(months, (LineList{"", "10,1,d", "12,1,e"}));
  ApplyListChange(ListChange::KeepOnlyMonth(10), months, collator);
  // Keeping month 10 also drops the empty line.
  EXPECT_EQ(months, (LineList{"10,1,d"}));
  ApplyListChange(ListChange::ReplaceAll({"2,2,x"}), months, collator);
  EXPECT_EQ(months, (LineList{"2,2,x"}));
}

TEST(ListShowsChangeTest, ConfirmsOnlyWhatArrived) {
  // "5,3,a" appears twice, so removing it shows once a list holds it fewer than two times.
  const LineList before = {"5,3,a", "5,3,a", "9,1,b"};
  struct Case {
    const char* name;
    ListChange change;
    LineList list;
    bool shows;
  };
  ListChange modify;
  modify.steps = {{Op::kRemove, "9,1,b", 0}, {Op::kAdd, "9,1,c", 0}};
  const Case kCases[] = {
      {"added-line-there", ListChange::Add("05,03,z"), {"5,3,z"}, true},
      {"added-line-missing", ListChange::Add("5,3,z"), {"5,3,a"}, false},
      {"second-copy-there", ListChange::Add("9,1,b"), {"9,1,b", "9,1,b"}, true},
      {"second-copy-missing", ListChange::Add("9,1,b"), {"9,1,b"}, false},
      {"one-of-two-removed", ListChange::Remove("5,3,a"), {"5,3,a"}, true},
      {"removal-lost", ListChange::Remove("5,3,a"), before, false},
      {"modified", modify, {"5,3,a", "9,1,c"}, true},
      {"modification-lost", modify, {"9,1,b"}, false},
      {"month-gone", ListChange::DeleteMonth(5), {"9,1,b"}, true},
      {"month-still-there", ListChange::DeleteMonth(5), {"5,3,a"}, false},
      {"only-month-kept", ListChange::KeepOnlyMonth(9), {"9,1,b"}, true},
      {"other-month-left", ListChange::KeepOnlyMonth(9), before, false},
      {"replaced", ListChange::ReplaceAll({"2,02,x"}), {"2,2,x"}, true},
      {"not-replaced", ListChange::ReplaceAll({"2,2,x"}), before, false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(ListShowsChange(c.change, before, c.list), c.shows) << c.name;
  }
}

}  // namespace
}  // namespace velta
