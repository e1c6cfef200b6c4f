#ifndef VELTA_SERVER_HTTP_WEEK_PAGE_H_
#define VELTA_SERVER_HTTP_WEEK_PAGE_H_

#include <string>

#include "calendar/julius.h"
#include "server/http/web_router.h"
#include "server/http/web_snapshot.h"

namespace velta::http {

// The team week holding `day`: Sunday to Saturday across, one row per
// member in user.dat order with that member's entries of each day (the
// name left off), then the row "その他" for entries of no known member.
// The days are written one after another, each with its cells, so that a
// narrow screen shows one card per day with the members' entries as rows
// (the names then shown, empty cells left out). For a `user` who can
// write, each day of the list's window has a "＋" and each entry links to
// its change form.
std::string WeekPage(const WebSnapshot& snapshot, const CivilDate& day,
                     const CivilDate& today, const PageUser& user = {});

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_WEEK_PAGE_H_
