#ifndef VELTA_NET_CUSTOM_WSOCKET_H_
#define VELTA_NET_CUSTOM_WSOCKET_H_

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "net/async_selector.h"
#include "net/event_loop.h"
#include "net/resolver.h"

namespace velta {

enum TSocketState : std::uint8_t {
  ssNotReady = 0,    // the sockets interface did not start
  ssClosed = 1,      // no connection and no listener
  ssConnected = 2,   // client: connection established
  ssListening = 3,   // server: listening
  ssConnecting = 4,  // client: connection attempt under way
};

// Raised out of Open when a port text is neither a known service name nor a
// decimal number. what() is UTF-8.
class EPortConversionError : public std::invalid_argument {
 public:
  explicit EPortConversionError(const std::string& port);
};

class TCustomWSocket;

// Event types. Texts are byte strings (CP932 in both programs).
using TOnError = std::function<void(TCustomWSocket* sender, int error,
                                    const std::string& msg)>;
using TOnData = std::function<void(TCustomWSocket* sender, int socket)>;
using TOnAccept = std::function<void(TCustomWSocket* sender, int socket)>;
using TOnConnect = std::function<void(TCustomWSocket* sender, int socket)>;
using TOnClose = std::function<void(TCustomWSocket* sender, int socket)>;

// The protocol and socket type numbers of a TCP component, as Winsock has
// them (IPPROTO_TCP, SOCK_STREAM).
inline constexpr int kTcpProtocol = 6;
inline constexpr int kStreamSocket = 1;

// Common base of the TCP components: the socket handle and state, address
// resolution, graceful close, sending and receiving text, and error reporting
// with Windows Sockets numbers and texts. Never throws for a sockets failure:
// failures are recorded in LastError and reported through OnError.
//
// `loop` must outlive the component. A component may be destroyed from inside
// one of its own event handlers.
class TCustomWSocket {
 public:
  explicit TCustomWSocket(EventLoop& loop);
  // A component of `protocol` (6 TCP) and `socket_type` (1 stream).
  TCustomWSocket(EventLoop& loop, int protocol, int socket_type);
  TCustomWSocket(const TCustomWSocket&) = delete;
  TCustomWSocket& operator=(const TCustomWSocket&) = delete;
  virtual ~TCustomWSocket();

  // Information about the sockets interface (read-only).
  const std::string& Version() const { return version_; }
  const std::string& Description() const { return description_; }
  const std::string& SystemStatus() const { return system_status_; }
  std::uint16_t MaxSockets() const { return max_sockets_; }
  std::uint16_t MaxUdpDatagram() const { return max_udp_datagram_; }

  int Protocol() const { return protocol_; }
  int SocketType() const { return socket_type_; }
  int SocketHandle() const { return socket_handle_; }
  TSocketState State() const { return state_; }
  int LastError() const { return last_error_; }

  TOnError OnError;

  // Fills `address` for an outgoing connection to `host`:`port`. A dotted
  // address needs no look-up (255.255.255.255 is looked up as a name); a
  // port is a service name or a decimal number truncated to 16 bits.
  // Throws EPortConversionError for a port that is neither.
  bool ResolveAddress(const std::string& host, const std::string& port,
                      sockaddr_in* address);
  // Fills `address` for a listener on `port` at any local address.
  bool ResolvePort(const std::string& port, sockaddr_in* address);
  // Cancels the notifications of `*socket`, shuts down its sending
  // direction, drains it and closes it; `*socket` becomes -1.
  void GracefulClose(int* socket);
  // Sends the whole of `text`, giving up after the 101st would-block result.
  void SendTextOn(int socket, int flags, const std::string& text);
  // One receive of at most 1024 bytes; empty when nothing is waiting.
  std::string ReceiveTextOn(int socket, int flags);
  // Records `code` in LastError and fires OnError with its text.
  void ReportError(int code);
  // The English text of LastError.
  std::string ErrorText() const;

  std::string LocalHostName();
  std::string LocalHostAddress();
  std::string LocalPort(int socket);
  std::string PeerAddress(int socket);

  // Name databases used by the resolution; the system's by default.
  // `resolver` must outlive the component.
  void SetResolver(Resolver* resolver) { resolver_ = resolver; }

  static constexpr int kReceiveBufferSize = 1024;

 protected:
  // Parses `port` into a port in network byte order for `protocol_name`.
  std::uint16_t PortNumber(const std::string& port,
                           const std::string& protocol_name);

  void SetProtocol(int protocol) { protocol_ = protocol; }
  void SetSocketType(int type) { socket_type_ = type; }
  void SetSocketHandle(int socket) { socket_handle_ = socket; }
  void SetState(TSocketState state) { state_ = state; }
  // Sets the option that keeps out-of-band data in line; false on failure.
  static bool SetOobInline(int socket);

  Resolver& NameResolver() { return *resolver_; }

  // Takes the place of the hidden notification window.
  AsyncSelector& Window() { return window_; }
  // One notification of `socket` (read 1, accept 8, connect 16, close 32)
  // with its error; the components react to the ones they selected.
  virtual void HandleEvent(int socket, long event, int error) {
    (void)socket, (void)event, (void)error;
  }
  // The handler to select a socket with: it passes every notification on
  // to HandleEvent.
  AsyncHandler Handler() {
    return [this](int socket, long event, int error) {
      HandleEvent(socket, event, error);
    };
  }

  // Becomes expired when this component is destroyed; lets event dispatch
  // notice a handler that destroyed the component.
  std::weak_ptr<bool> LifeToken() const { return life_; }

 private:
  AsyncSelector window_;
  Resolver* resolver_;
  std::string version_;
  std::string description_;
  std::string system_status_;
  std::uint16_t max_sockets_ = 0;
  std::uint16_t max_udp_datagram_ = 0;
  int protocol_ = 0;
  int socket_type_ = 3;
  std::array<char, kReceiveBufferSize> receive_buffer_{};
  int socket_handle_ = -1;
  TSocketState state_ = ssNotReady;
  int last_error_ = 0;
  std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
};

}  // namespace velta

#endif  // VELTA_NET_CUSTOM_WSOCKET_H_
