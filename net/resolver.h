#ifndef VELTA_NET_RESOLVER_H_
#define VELTA_NET_RESOLVER_H_

#include <cstdint>
#include <string>

namespace velta {

// The name databases the socket components consult: protocols, services,
// host names. Tests substitute their own to see which look-ups happen.
class Resolver {
 public:
  virtual ~Resolver() = default;

  // Name of the protocol numbered `number` ("tcp" for 6); false if unknown.
  virtual bool ProtocolName(int number, std::string* name) = 0;
  // Port, in network byte order, of service `name` for protocol `protocol`;
  // false when the services database does not know it.
  virtual bool ServicePort(const std::string& name, const std::string& protocol,
                           std::uint16_t* port) = 0;
  // First IPv4 address, in network byte order, of host `name`. Returns 0 or
  // a Windows Sockets error (11001 when the name is not found).
  virtual int HostAddress(const std::string& name, std::uint32_t* address) = 0;
  // Name of this machine. Returns 0 or a Windows Sockets error.
  virtual int LocalName(std::string* name) = 0;

  // The system's databases (libc). Lives for the whole program.
  static Resolver& System();
};

}  // namespace velta

#endif  // VELTA_NET_RESOLVER_H_
