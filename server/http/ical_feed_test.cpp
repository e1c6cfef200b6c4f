/*
 * Checks the feeds by parsing them back with libical. Entries must land on the expected dates as
 * all-day events with their text intact, and long lines must fold between UTF-8 characters. UIDs
 * must stay the same when other entries are added, and the member filter must match by index. The
 * holiday feed must cover its range and list rokuyo only on request.
 */
#include "server/http/ical_feed.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libical/ical.h>

#include <set>
#include <vector>

#include "server/http/web_test_support.h"

namespace velta::http {
namespace {

using testing::Snapshot;

struct Event {
  std::string date;  // YYYYMMDD of DTSTART
  std::string summary;
  std::string uid;
  bool all_day = false;
};

// Parses a feed back with libical.
std::vector<Event> Events(const std::string& text) {
  icalcomponent* cal = icalparser_parse_string(text.c_str());
  // A non-fatal check, so a feed that does not parse gives an empty list and the size assertions
  // then fail.
  EXPECT_NE(cal, nullptr);
  std::vector<Event> events;
  if (cal == nullptr) return events;
  for (icalcomponent* e =
           icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT);
       e != nullptr;
       e = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT)) {
    const icaltimetype start = icalcomponent_get_dtstart(e);
    char date[16];
    std::snprintf(date, sizeof date, "%04d%02d%02d", start.year, start.month,
                  start.day);
    // is_date is set only when DTSTART was written as a bare date, which is what all_day records.
    events.push_back({date, icalcomponent_get_summary(e),
                      icalcomponent_get_uid(e), start.is_date == 1});
  }
  icalcomponent_free(cal);
  return events;
}

const CivilDate kToday{2026, 12, 12};

TEST(EntriesCalendar, OneAllDayEventPerEntryOnItsDateInTheWindow) {
  const std::string long_text =
      "佐藤大阪出張、顧客先で打ち合わせのあと工場見学、帰社は翌日の予定です"
      "（新幹線のぞみ）";
  // Six lines give four events: the 2,29 and 4,31 lines yield none. 10,31 lands in the next year
  // while 11,1 stays in this one, and 1,15 also moves to the next year.
  auto s =
      Snapshot({"11,1,山田年休", "10,31,山田研修",
                "12,12,来客；会議; "
                "資料\\準備",
                ("2,29,佐藤x"), "4,31,佐藤y", ("1,15," + long_text).c_str()},
               {"山田", "佐藤"}, 1797116902);
  const std::string text = EntriesCalendar(*s, kToday);
  // Long lines are folded at 75 octets, never inside a character.
  std::size_t start = 0;
  // Every line must end in CRLF within 75 octets. A continuation starts with a space, and the
  // octet after it must not be a UTF-8 continuation byte (10xxxxxx).
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 75u);
    if (end + 2 < text.size() && text[end + 2] == ' ') {
      EXPECT_NE(static_cast<unsigned char>(text[end + 3]) & 0xC0, 0x80)
          << "fold inside a UTF-8 character";
    }
    start = end + 2;
  }
  // The ASCII semicolon must appear escaped in the text. The parsed summary must give back the
  // full-width one and the backslash unchanged.
  EXPECT_THAT(text, ::testing::HasSubstr("\\;"));
  const std::vector<Event> events = Events(text);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].date, "20261101");
  EXPECT_EQ(events[0].summary, "山田年休");
  EXPECT_EQ(events[1].date, "20271031");
  EXPECT_EQ(events[2].date, "20261212");
  EXPECT_EQ(events[2].summary, "来客；会議; 資料\\準備");
  EXPECT_EQ(events[3].date, "20270115");
  EXPECT_EQ(events[3].summary, long_text);
  for (const Event& e : events) EXPECT_TRUE(e.all_day) << e.summary;
}

TEST(EntriesCalendar, UidsAreStableAndUnique) {
  auto s = Snapshot({"5,3,山田会議", "5,3,山田会議", "5,4,山田会議"}, {"山田"});
  const std::vector<Event> first = Events(EntriesCalendar(*s, kToday));
  auto t = Snapshot(
      {"1,1,佐藤x", "5,3,山田会議", "5,3,山田会議", "5,4,山田会議"}, {"山田"});
  const std::vector<Event> second = Events(EntriesCalendar(*t, kToday));
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(second.size(), 4u);
  std::set<std::string> uids;
  for (const Event& e : first) uids.insert(e.uid);
  EXPECT_EQ(uids.size(), 3u);
  // The added line shifts every index by one, yet each UID equals the old one, because UIDs come
  // from date, text and repeat count, not position.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first[i].uid, second[i + 1].uid);
}

TEST(EntriesCalendar, MemberFilterIsExact) {
  // One member's name is a prefix of the other's. Filtering by index 0 or 1 gives each only its
  // own entry, and the third line appears for neither.
  auto s = Snapshot({"5,3,山田会議", "5,3,山田太郎出張", "5,4,来客"},
                    {"山田", "山田太郎"});
  const std::vector<Event> yamada = Events(EntriesCalendar(*s, kToday, 0));
  ASSERT_EQ(yamada.size(), 1u);
  EXPECT_EQ(yamada[0].summary, "山田会議");
  const std::vector<Event> taro = Events(EntriesCalendar(*s, kToday, 1));
  ASSERT_EQ(taro.size(), 1u);
  EXPECT_EQ(taro[0].summary, "山田太郎出張");
}

TEST(HolidaysCalendar, HolidaysAndOptionalRokuyo) {
  const std::vector<Event> holidays = Events(HolidaysCalendar(kToday, false));
  auto on = [](const std::vector<Event>& events, const std::string& date) {
    std::vector<std::string> texts;
    for (const Event& e : events) {
      if (e.date == date) texts.push_back(e.summary);
    }
    return texts;
  };
  EXPECT_EQ(on(holidays, "20261103"), std::vector<std::string>{"文化の日"});
  EXPECT_EQ(on(holidays, "20250101").size(), 1u);
  EXPECT_EQ(on(holidays, "20271123"), std::vector<std::string>{"勤労感謝の日"});
  EXPECT_TRUE(on(holidays, "20261104").empty());
  // The range starts on January 1 of the year before kToday's, so the day before that has no
  // event.
  EXPECT_TRUE(on(holidays, "20241231").empty());  // before the range
  // The old new year 2026-02-17 is 先勝.
  const std::vector<Event> both = Events(HolidaysCalendar(kToday, true));
  EXPECT_EQ(on(both, "20260217"), std::vector<std::string>{"先勝"});
  // With rokuyo on, a holiday date carries both its holiday event and its rokuyo event.
  EXPECT_EQ(on(both, "20261103").size(), 2u);
}

}  // namespace
}  // namespace velta::http
