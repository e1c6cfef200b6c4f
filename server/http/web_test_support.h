#ifndef VELTA_SERVER_HTTP_WEB_TEST_SUPPORT_H_
#define VELTA_SERVER_HTTP_WEB_TEST_SUPPORT_H_

#include <initializer_list>
#include <memory>
#include <string>

#include "schedule/cp932.h"
#include "server/http/web_snapshot.h"

namespace velta::http::testing {

// A snapshot of UTF-8 list lines and member names, stored as CP932 first
// the way the files hold them.
inline std::shared_ptr<const WebSnapshot> Snapshot(
    std::initializer_list<const char*> lines,
    std::initializer_list<const char*> members, std::time_t published = 0) {
  LineList list, names;
  for (const char* line : lines) list.push_back(EncodeCp932(line));
  for (const char* name : members) names.push_back(EncodeCp932(name));
  return BuildSnapshot(list, names, published, "id1");
}

}  // namespace velta::http::testing

#endif  // VELTA_SERVER_HTTP_WEB_TEST_SUPPORT_H_
