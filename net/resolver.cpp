/*
 * Backs Resolver::System with a resolver that asks the C library's reentrant protocol, service and
 * host databases. It falls back to built-in names for protocols 0, 6 and 17 when the protocols
 * database has no entry. Host look-ups ask getaddrinfo for IPv4 only and return the first IPv4
 * address in network byte order, or else a Windows Sockets error code.
 */
#include "net/resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "net/winsock_errors.h"

namespace velta {

namespace {

class SystemResolver : public Resolver {
 public:
  bool ProtocolName(int number, std::string* name) override {
    protoent entry;
    protoent* found = nullptr;
    std::vector<char> buffer(1024);
    if (::getprotobynumber_r(number, &entry, buffer.data(), buffer.size(),
                             &found) == 0 &&
        found != nullptr) {
      *name = found->p_name;
      return true;
    }
    // A system without a protocols file (no netbase) still speaks TCP.
    switch (number) {
      case 0:
        *name = "ip";
        return true;
      case 6:
        *name = "tcp";
        return true;
      case 17:
        *name = "udp";
        return true;
      default:
        return false;
    }
  }

  bool ServicePort(const std::string& name, const std::string& protocol,
                   std::uint16_t* port) override {
    servent entry;
    servent* found = nullptr;
    std::vector<char> buffer(4096);
    if (::getservbyname_r(name.c_str(), protocol.c_str(), &entry, buffer.data(),
                          buffer.size(), &found) != 0 ||
        found == nullptr) {
      return false;
    }
    *port = static_cast<std::uint16_t>(found->s_port);  // network order
    return true;
  }

  int HostAddress(const std::string& name, std::uint32_t* address) override {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
    // Both the getaddrinfo code and errno are passed, since some getaddrinfo failures are reported
    // through errno.
    if (rc != 0) return WinsockErrorFromGai(rc, errno);
    // Stays host-not-found if the list holds no IPv4 entry.
    int result = kWsaHostNotFound;
    for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
      if (a->ai_family == AF_INET) {
        *address = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        result = 0;
        break;
      }
    }
    ::freeaddrinfo(list);
    return result;
  }

  int LocalName(std::string* name) override {
    char buffer[128] = {};
    // Passing one byte less than the zeroed buffer keeps the name terminated even if the system
    // cuts it short.
    if (::gethostname(buffer, sizeof(buffer) - 1) != 0) {
      return WinsockErrorFromErrno(errno);
    }
    *name = buffer;
    return 0;
  }
};

}  // namespace

Resolver& Resolver::System() {
  // Created on the first call, which C++ makes thread-safe, and never deleted.
  static SystemResolver* resolver = new SystemResolver();
  return *resolver;
}

}  // namespace velta
