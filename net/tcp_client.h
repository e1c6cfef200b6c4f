#ifndef VELTA_NET_TCP_CLIENT_H_
#define VELTA_NET_TCP_CLIENT_H_

#include <cstdint>
#include <string>

#include "net/custom_wsocket.h"

namespace velta {

// One outgoing TCP connection to Host:Port.
//
// Events of a successful connection, in order: OnConnect (State still
// ssConnecting), any number of OnData, then OnClose when the peer closes
// (the socket still open, so the handler may read what is left), after
// which the component is ssClosed. OnError at any failure; a refused
// connection reports 10061 and stays ssConnecting until Close.
//
// The one-shot sequence SetHost, SetPort, Open, SendText, Close in one
// handler delivers the text to a reachable peer: SendText on a connection
// still being made waits for it, at most ConnectWaitMs.
class TTCPClient : public TCustomWSocket {
 public:
  explicit TTCPClient(EventLoop& loop);
  ~TTCPClient() override;

  const std::string& Host() const { return host_; }
  void SetHost(const std::string& host) { host_ = host; }
  const std::string& Port() const { return port_; }
  void SetPort(const std::string& port) { port_ = port; }

  TOnData OnData;
  TOnConnect OnConnect;
  TOnClose OnClose;

  // Starts connecting; returns at once. Ignored unless ssClosed. Throws
  // EPortConversionError for a bad Port text.
  void Open();
  // Closes the connection gracefully (no OnClose); back to ssClosed.
  void Close();
  void SendText(const std::string& text);
  // One receive of at most 1024 bytes.
  std::string ReceiveText();

  // Longest wait of SendText for a connection still being made (ms).
  int ConnectWaitMs() const { return connect_wait_ms_; }
  void SetConnectWaitMs(int ms) { connect_wait_ms_ = ms; }

 private:
  void HandleEvent(int socket, long event, int error);
  AsyncHandler Handler();

  std::string host_;
  std::string port_;
  int connect_wait_ms_ = 3000;
  std::uint64_t connection_serial_ = 0;  // counts successful Opens
};

}  // namespace velta

#endif  // VELTA_NET_TCP_CLIENT_H_
