/*
 * Builds the shared TCP component base on POSIX sockets, speaking in Windows Sockets error
 * numbers. Host, protocol and service names come from the Resolver set on the component; a port
 * falls back to decimal text, and a dotted host skips the look-up. Receiving through ReceiveTextOn
 * goes via the AsyncSelector held as window_, so it re-enables the read notification, and both the
 * destructor and GracefulClose cancel a socket's notifications before closing it. Errors it
 * reports go to ReportError, which records the code and fires OnError; a bad port text throws
 * instead.
 */
#include "net/custom_wsocket.h"

#include <arpa/inet.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "net/winsock_errors.h"

namespace velta {

namespace {

// Drain reads on close are bounded, so a peer that keeps streaming cannot
// hold the program inside GracefulClose.
constexpr int kMaxDrainReads = 4096;

// Send gives up after this many would-block results over the whole text.
constexpr int kMaxSendFailures = 100;

// Returns the text when every byte lies in 0x20 to 0x7E, else empty; here it decides whether a
// port can be quoted in the error message.
std::string PrintableAscii(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F) return {};
  }
  return text;
}

// Decimal integer with an optional sign and leading blanks, in the signed
// 32-bit range; false for anything else.
bool ParseDecimal(const std::string& text, std::int32_t* value) {
  // Skips blanks and tabs, takes one sign, then needs at least one digit: "-" alone and "12a" both
  // fail.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // The bound INT32_MAX + 1 keeps v from overflowing yet lets -2147483648 through; +2147483648
    // then fails the range check below.
    if (v > std::int64_t{INT32_MAX} + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *value = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

// A non-empty port holding a control or non-ASCII byte is left out of the message; any other port,
// empty included, is quoted.
EPortConversionError::EPortConversionError(const std::string& port)
    : std::invalid_argument(PrintableAscii(port).empty() && !port.empty()
                                ? std::string("ポート番号が正しくありません")
                                : "ポート番号「" + port +
                                      "」は数値でもサービス名でもありません") {}

// Delegates so the interface fields are filled first, then replaces the defaults of protocol 0 and
// socket type 3.
TCustomWSocket::TCustomWSocket(EventLoop& loop, int protocol, int socket_type)
    : TCustomWSocket(loop) {
  protocol_ = protocol;
  socket_type_ = socket_type;
}

TCustomWSocket::TCustomWSocket(EventLoop& loop)
    : window_(loop), resolver_(&Resolver::System()) {
  // The POSIX sockets interface needs no start-up; it is always ready.
  last_error_ = 0;
  state_ = ssClosed;
  version_ = "1.1";
  description_ = "POSIX sockets";
  system_status_ = "Running";
  // MaxSockets is the soft open-file limit cut to 16 bits: 1024 stays 1024, an unlimited limit
  // becomes 65535, and a failed getrlimit leaves 0.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    max_sockets_ =
        static_cast<std::uint16_t>(std::min<rlim_t>(files.rlim_cur, 0xFFFF));
  }
  // 65507 is 65535 less a 20-byte IPv4 header and an 8-byte UDP header.
  max_udp_datagram_ = 65507;
}

// Notifications are cancelled before close, so the selector stops watching the number before the
// descriptor is released.
TCustomWSocket::~TCustomWSocket() {
  if (socket_handle_ != -1) {
    window_.Select(socket_handle_, 0, nullptr);
    ::close(socket_handle_);
    socket_handle_ = -1;
  }
}

// A service name known to the resolver is tried before decimal text.
std::uint16_t TCustomWSocket::PortNumber(const std::string& port,
                                         const std::string& protocol_name) {
  std::uint16_t service_port = 0;
  if (resolver_->ServicePort(port, protocol_name, &service_port)) {
    return service_port;
  }
  std::int32_t value = 0;
  if (!ParseDecimal(port, &value)) throw EPortConversionError(port);
  // The value is cut to its low 16 bits and put in network order: 65537 gives port 1, and -1 gives
  // 65535.
  return htons(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

// The protocol name must be known (else kWsaNoData is reported), then the port is resolved and may
// throw, and only then is the host looked at.
bool TCustomWSocket::ResolveAddress(const std::string& host,
                                    const std::string& port,
                                    sockaddr_in* address) {
  *address = sockaddr_in{};
  address->sin_family = AF_INET;
  std::string protocol_name;
  if (!resolver_->ProtocolName(protocol_, &protocol_name)) {
    ReportError(kWsaNoData);
    return false;
  }
  address->sin_port = PortNumber(port, protocol_name);
  const in_addr_t dotted = ::inet_addr(host.c_str());
  if (dotted != INADDR_NONE) {
    address->sin_addr.s_addr = dotted;
    return true;
  }
  std::uint32_t found = 0;
  const int err = resolver_->HostAddress(host, &found);
  if (err != 0) {
    ReportError(err);
    return false;
  }
  address->sin_addr.s_addr = found;
  return true;
}

bool TCustomWSocket::ResolvePort(const std::string& port,
                                 sockaddr_in* address) {
  *address = sockaddr_in{};
  address->sin_family = AF_INET;
  std::string protocol_name;
  if (!resolver_->ProtocolName(protocol_, &protocol_name)) return false;
  address->sin_port = PortNumber(port, protocol_name);
  address->sin_addr.s_addr = htonl(INADDR_ANY);
  return true;
}

void TCustomWSocket::GracefulClose(int* socket) {
  if (*socket == -1) return;
  // Cancelling first keeps the drain below from raising read or close notifications; if cancelling
  // fails, the handle is left as it is.
  int err = window_.Select(*socket, 0, nullptr);
  if (err != 0) {
    ReportError(err);
    return;
  }
  if (::shutdown(*socket, SHUT_WR) != 0) {
    err = WinsockErrorFromErrno(errno);
    // A socket that is not connected is still drained and closed.
    if (err != kWsaENotConn) {
      ReportError(err);
      return;
    }
  }
  // The socket is non-blocking after Select, so this ends at end of stream, an error or
  // would-block; interrupted reads also count towards kMaxDrainReads.
  for (int i = 0; i < kMaxDrainReads; ++i) {
    ssize_t n =
        ::recv(*socket, receive_buffer_.data(), receive_buffer_.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
  }
  // close() releases the descriptor even when it reports an error, so the
  // handle is never kept: closing it again could hit a reused number.
  const int fd = *socket;
  *socket = -1;
  if (::close(fd) != 0 && errno != EINTR) {
    ReportError(WinsockErrorFromErrno(errno));
  }
}

// MSG_NOSIGNAL turns a broken connection into an error result rather than a SIGPIPE.
void TCustomWSocket::SendTextOn(int socket, int flags,
                                const std::string& text) {
  if (text.empty()) return;
  std::size_t sent = 0;
  int failures = 0;
  for (;;) {
    ssize_t n = ::send(socket, text.data() + sent, text.size() - sent,
                       flags | MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Would-block results add up over the whole text rather than in a row; when the limit is
      // passed, the rest stays unsent and nothing is reported.
      ++failures;
      const int err = WinsockErrorFromErrno(errno);
      if (err != kWsaEWouldBlock) {
        ReportError(err);
        return;
      }
    } else {
      sent += static_cast<std::size_t>(n);
    }
    if (sent >= text.size() || failures > kMaxSendFailures) return;
  }
}

// A peer's close (0 bytes) and would-block both give an empty string; only other errors are
// reported.
std::string TCustomWSocket::ReceiveTextOn(int socket, int flags) {
  int err = 0;
  ssize_t n = window_.Receive(socket, receive_buffer_.data(),
                              receive_buffer_.size(), flags, &err);
  if (n >= 0) return std::string(receive_buffer_.data(), n);
  if (err != kWsaEWouldBlock) ReportError(err);
  return {};
}

void TCustomWSocket::ReportError(int code) {
  last_error_ = code;
  if (OnError) {
    TOnError handler = OnError;  // the handler may replace OnError
    handler(this, code, ErrorText());
  }
}

std::string TCustomWSocket::ErrorText() const {
  return std::string(WinsockErrorText(last_error_));
}

std::string TCustomWSocket::LocalHostName() {
  std::string name;
  const int err = resolver_->LocalName(&name);
  if (err != 0) {
    ReportError(err);
    return {};
  }
  return name;
}

// A failure to get the local name is reported, but a failed address look-up just gives an empty
// string.
std::string TCustomWSocket::LocalHostAddress() {
  std::string name;
  const int err = resolver_->LocalName(&name);
  if (err != 0) {
    ReportError(err);
    return {};
  }
  std::uint32_t address = 0;
  if (resolver_->HostAddress(name, &address) != 0) return {};
  in_addr in{};
  in.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &in, text, sizeof(text));
  return text;
}

std::string TCustomWSocket::LocalPort(int socket) {
  if (socket == -1) return {};
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  // Only an IPv4 socket gives a port; -1, a failed query or another family give an empty string.
  if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) !=
          0 ||
      address.sin_family != AF_INET) {
    return {};
  }
  return std::to_string(ntohs(address.sin_port));
}

std::string TCustomWSocket::PeerAddress(int socket) {
  if (socket == -1) return {};
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) !=
          0 ||
      address.sin_family != AF_INET) {
    return {};
  }
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
  return text;
}

bool TCustomWSocket::SetOobInline(int socket) {
  int on = -1;  // any non-zero value switches it on
  return ::setsockopt(socket, SOL_SOCKET, SO_OOBINLINE, &on, sizeof(on)) == 0;
}

}  // namespace velta
