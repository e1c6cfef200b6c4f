#ifndef VELTA_SERVER_HTTP_ICAL_FEED_H_
#define VELTA_SERVER_HTTP_ICAL_FEED_H_

#include <string>

#include "calendar/julius.h"
#include "server/http/web_snapshot.h"

namespace velta::http {

// The iCalendar (RFC 5545) text of the entries: one all-day VEVENT per
// entry on its date in the window of EntryDate, SUMMARY the entry as the
// list holds it, a UID that depends only on the entry and its date, DTSTAMP
// the time of the publish. `member` >= 0 keeps that member's entries only.
std::string EntriesCalendar(const WebSnapshot& snapshot, const CivilDate& today,
                            int member = -1);

// The national holidays (current law, substitute and rest days included)
// from January 1 of last year to December 31 of next year; with `rokuyo`
// one more all-day event per day naming its rokuyo where it is known.
std::string HolidaysCalendar(const CivilDate& today, bool rokuyo);

// Makes libical's shared time zone data; call once before feeds are
// written by several threads.
void PrepareCalendarLibrary();

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_ICAL_FEED_H_
