/*
 * Lists this machine's IPv4 interface addresses that are up and not loopback, as dotted text with
 * duplicates dropped; if getifaddrs fails, the list is empty.
 */
#include "net/local_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

namespace velta {

std::vector<std::string> ReachableLocalAddresses() {
  std::vector<std::string> found;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return found;
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    if (!(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK)) continue;
    const in_addr address =
        reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
    if ((ntohl(address.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &address, text, sizeof(text)) == nullptr) continue;
    if (std::find(found.begin(), found.end(), text) == found.end()) {
      found.emplace_back(text);
    }
  }
  ::freeifaddrs(list);
  return found;
}

}  // namespace velta
