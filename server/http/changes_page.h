#ifndef VELTA_SERVER_HTTP_CHANGES_PAGE_H_
#define VELTA_SERVER_HTTP_CHANGES_PAGE_H_

#include <cstddef>
#include <string>

#include "calendar/julius.h"
#include "server/http/web_router.h"
#include "server/http/web_snapshot.h"

namespace velta::http {

// How many lines of one change the page shows; the rest are counted.
inline constexpr std::size_t kChangeLinesShown = 5;

// "最近の変更": the snapshot's recent changes, newest first, each with its
// local time ("12月13日 14:05", the year in front when it is not the year
// of `today`), the member who sent it ("—" for none), the road it took and
// its lines: removed ones as "－ M月D日 text", added ones as "＋ M月D日 text",
// at most kChangeLinesShown of them and then "ほか N 行". A line that is no
// month/day line is shown as it is. Without a journal or a change, a
// sentence saying there is none.
std::string ChangesPage(const WebSnapshot& snapshot, const CivilDate& today,
                        const PageUser& user = {});

}  // namespace velta::http

#endif  // VELTA_SERVER_HTTP_CHANGES_PAGE_H_
