#ifndef VELTA_SERVER_HTTP_DAY_PAGE_H_
#define VELTA_SERVER_HTTP_DAY_PAGE_H_

#include <string>

#include "calendar/julius.h"
#include "server/http/web_router.h"
#include "server/http/web_snapshot.h"

namespace velta::http {

// The entries of one day as a list for a phone: the day's holiday name and
// rokuyo, links to the days before and after and to its week and month,
// and for a `user` who can write a thumb-sized "＋" (when the list's window
// holds the day) and each entry a link to its change form.
std::string DayPage(const WebSnapshot& snapshot, const CivilDate& date,
                    const CivilDate& today, const PageUser& user = {});

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_DAY_PAGE_H_
