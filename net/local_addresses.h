#ifndef VELTA_NET_LOCAL_ADDRESSES_H_
#define VELTA_NET_LOCAL_ADDRESSES_H_

#include <string>
#include <vector>

namespace velta {

// The dotted IPv4 addresses of this machine's interfaces that are up,
// without loopback (127.0.0.0/8): the addresses other machines can reach a
// listener on, in the system's order, each once.
std::vector<std::string> ReachableLocalAddresses();

}  // namespace velta

#endif  // VELTA_NET_LOCAL_ADDRESSES_H_
