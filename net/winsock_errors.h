#ifndef VELTA_NET_WINSOCK_ERRORS_H_
#define VELTA_NET_WINSOCK_ERRORS_H_

#include <string_view>

namespace velta {

// Windows Sockets error numbers that the socket components record, test and
// report. Native errors are mapped to these before anyone sees them.
enum WinsockError : int {
  kWsaNoError = 0,
  kWsaEIntr = 10004,
  kWsaEBadF = 10009,
  kWsaEAcces = 10013,
  kWsaEFault = 10014,
  kWsaEInval = 10022,
  kWsaEMFile = 10024,
  kWsaEWouldBlock = 10035,
  kWsaEInProgress = 10036,
  kWsaEAlready = 10037,
  kWsaENotSock = 10038,
  kWsaEAddrInUse = 10048,
  kWsaEAddrNotAvail = 10049,
  kWsaENetDown = 10050,
  kWsaENetUnreach = 10051,
  kWsaEConnAborted = 10053,
  kWsaEConnReset = 10054,
  kWsaENoBufs = 10055,
  kWsaENotConn = 10057,
  kWsaEShutdown = 10058,
  kWsaETimedOut = 10060,
  kWsaEConnRefused = 10061,
  kWsaEHostUnreach = 10065,
  kWsaHostNotFound = 11001,
  kWsaTryAgain = 11002,
  kWsaNoRecovery = 11003,
  kWsaNoData = 11004,
};

// The fixed English text of a Windows Sockets error code; any code outside
// the table gives "Not a Winsock error".
std::string_view WinsockErrorText(int code);

// Maps an errno value of a socket call to its Windows Sockets number.
// EINPROGRESS maps to 10035: a non-blocking connect under way reports
// would-block, as Windows Sockets does. EPIPE (sending on a connection the
// peer has dropped) maps to 10054.
int WinsockErrorFromErrno(int err);

// Maps a getaddrinfo() result code to its Windows Sockets number (11001 for a
// name that does not exist). `err` is errno, used for EAI_SYSTEM.
int WinsockErrorFromGai(int gai_code, int err);

}  // namespace velta

#endif  // VELTA_NET_WINSOCK_ERRORS_H_
