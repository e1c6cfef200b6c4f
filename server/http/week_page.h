#ifndef VELTA_SERVER_HTTP_WEEK_PAGE_H_
#define VELTA_SERVER_HTTP_WEEK_PAGE_H_

#include <string>

#include "calendar/julius.h"
#include "server/http/web_snapshot.h"

namespace velta::http {

// The team week holding `day`: Sunday to Saturday across, one row per
// member in user.dat order with that member's entries of each day (the
// name left off), then the row "その他" for entries of no known member.
std::string WeekPage(const WebSnapshot& snapshot, const CivilDate& day,
                     const CivilDate& today);

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_WEEK_PAGE_H_
