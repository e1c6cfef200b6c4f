#ifndef VELTA_SERVER_HTTP_MONTH_PAGE_H_
#define VELTA_SERVER_HTTP_MONTH_PAGE_H_

#include <string>

#include "calendar/julius.h"
#include "server/http/web_router.h"
#include "server/http/web_snapshot.h"

namespace velta::http {

// The month board of `year`/`month` (a real month): weekday columns, each
// day's holiday name, rokuyo and entries, "本日の予定" for `today` at the
// top, links to the months before and after. `member` >= 0 shows that
// member's entries only. Each day's number links to its day list; for a
// `user` who can write, each day of the list's window has a "＋" and each
// entry links to its change form.
std::string MonthPage(const WebSnapshot& snapshot, int year, int month,
                      const CivilDate& today, int member = kAllMembers,
                      const PageUser& user = {});

// The entries of one day as chips, the member's name first when
// `with_member`; `member` is kAllMembers, a member index, or -1 for the
// entries that belong to no member. Nothing when there are none.
void AppendChips(std::string& out, const WebSnapshot& snapshot, int month,
                 int day, int member, bool with_member, const PageUser& user);

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_MONTH_PAGE_H_
