/*
 * Writes iCalendar texts with libical. EntriesCalendar turns a snapshot's entries into all-day
 * events, and HolidaysCalendar does the same for holidays, and optionally rokuyo, over three
 * years. Both build a VCALENDAR with NewCalendar, add events with AddAllDayEvent and serialise
 * with Text. The Component handle frees the tree however the function returns.
 */
#include "server/http/ical_feed.h"

#include <libical/ical.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "server/http/web_calendar.h"

namespace velta::http {

namespace {

// Lets unique_ptr free a calendar with icalcomponent_free, which also frees the events added to
// it.
struct ComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// The 64-bit FNV-1a loop. Passing an earlier result as `hash` chains inputs, as EntriesCalendar
// does with the date key and then the text.
uint64_t Fnv1a(std::string_view bytes, uint64_t hash = 1469598103934665603u) {
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 1099511628211u;
  }
  return hash;
}

icaltimetype DateValue(const CivilDate& date) {
  icaltimetype t = icaltime_null_date();
  t.year = date.year;
  t.month = date.month;
  t.day = date.day;
  t.is_date = 1;
  return t;
}

// Eight zero-padded digits: year 2026, month 11, day 1 gives "20261101". It starts each UID and is
// the hash's first input.
std::string DateKey(const CivilDate& date) {
  char key[16];
  std::snprintf(key, sizeof key, "%04d%02d%02d", static_cast<int>(date.year),
                date.month, date.day);
  return key;
}

Component NewCalendar(const std::string& name) {
  Component cal(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
  icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(cal.get(),
                             icalproperty_new_prodid("-//velta//veltsrv//JA"));
  icalcomponent_add_property(cal.get(), icalproperty_new_calscale("GREGORIAN"));
  icalproperty* title = icalproperty_new_x(name.c_str());
  icalproperty_set_x_name(title, "X-WR-CALNAME");
  icalcomponent_add_property(cal.get(), title);
  return cal;
}

void AddAllDayEvent(icalcomponent* cal, const CivilDate& date,
                    const std::string& summary, const std::string& uid,
                    const icaltimetype& stamp) {
  icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
  icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
  icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
  icalcomponent_add_property(event, icalproperty_new_dtstart(DateValue(date)));
  // DTEND is the following day because an all-day event's end date is exclusive.
  icalcomponent_add_property(
      event, icalproperty_new_dtend(DateValue(AddDays(date, 1))));
  icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
  // Transparent, so clients that subscribe do not count these days as busy time.
  icalcomponent_add_property(event,
                             icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
  icalcomponent_add_component(cal, event);
}

std::string Text(icalcomponent* cal) {
  // libical hands back a buffer the caller owns and must free; a null result gives an empty text.
  char* text = icalcomponent_as_ical_string_r(cal);
  std::string result = text != nullptr ? text : "";
  std::free(text);
  return result;
}

icaltimetype Stamp(std::time_t when) {
  return icaltime_from_timet_with_zone(when, 0,
                                       icaltimezone_get_utc_timezone());
}

}  // namespace

// The first call creates libical's UTC zone, so later calls from serving threads find it already
// made.
void PrepareCalendarLibrary() { icaltimezone_get_utc_timezone(); }

std::string EntriesCalendar(const WebSnapshot& snapshot, const CivilDate& today,
                            int member) {
  std::string name = "velta 予定表";
  if (member >= 0) name += " (" + snapshot.members[member] + ")";
  Component cal = NewCalendar(name);
  // Every DTSTAMP is the publish time in UTC, so an unchanged snapshot gives an unchanged text.
  const icaltimetype stamp = Stamp(snapshot.published);
  // Equal lines on one date get the same UID but for a count.
  std::map<uint64_t, int> seen;
  for (const WebEntry& entry : snapshot.entries) {
    if (member >= 0 && entry.member != member) continue;
    const std::optional<CivilDate> date =
        EntryDate(entry.month, entry.day, today);
    if (!date) continue;
    const std::string key = DateKey(*date);
    const uint64_t hash = Fnv1a(entry.entry, Fnv1a(key));
    // Counts repeats of one date-and-text pair. Two equal lines on one date get UIDs ending -1 and
    // -2, and entries elsewhere in the list do not shift them.
    const int count = ++seen[hash];
    char uid[64];
    std::snprintf(uid, sizeof uid, "%s-%016llx-%d@velta", key.c_str(),
                  static_cast<unsigned long long>(hash), count);
    AddAllDayEvent(cal.get(), *date, entry.entry, uid, stamp);
  }
  return Text(cal.get());
}

std::string HolidaysCalendar(const CivilDate& today, bool rokuyo) {
  Component cal = NewCalendar(rokuyo ? "祝日・六曜" : "祝日");
  const int32_t first = DateToJulius(today.year - 1, 1, 1);
  const int32_t last = DateToJulius(today.year + 1, 12, 31);
  // A fixed stamp keeps the text equal from day to day.
  icaltimetype stamp = DateValue({today.year - 1, 1, 1});
  // Made a UTC date-time at midnight, since DTSTAMP is a date-time. It changes only when today's
  // year does.
  stamp.is_date = 0;
  stamp.zone = icaltimezone_get_utc_timezone();
  EquinoxCache equinoxes;
  for (int32_t julius = first; julius <= last; ++julius) {
    const CivilDate date = JuliusToDate(julius);
    const DayFacts facts = DescribeDay(date, equinoxes);
    const std::string key = DateKey(date);
    if (!facts.holiday.empty()) {
      AddAllDayEvent(cal.get(), date, facts.holiday,
                     "holiday-" + key + "@velta", stamp);
    }
    if (rokuyo && !facts.rokuyo.empty()) {
      AddAllDayEvent(cal.get(), date, facts.rokuyo, "rokuyo-" + key + "@velta",
                     stamp);
    }
  }
  return Text(cal.get());
}

}  // namespace velta::http
