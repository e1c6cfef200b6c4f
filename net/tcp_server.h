#ifndef VELTA_NET_TCP_SERVER_H_
#define VELTA_NET_TCP_SERVER_H_

#include <string>

#include "net/client_list.h"
#include "net/custom_wsocket.h"

namespace velta {

// Listens on Port and accepts any number of connections, kept in Clients in
// order of acceptance.
//
// OnAccept fires with the new connection already in Clients; OnClose fires
// while the leaving connection is still listed and open, then it is
// removed and closed. Close closes every connection and the listener
// without close events.
class TTCPServer : public TCustomWSocket {
 public:
  explicit TTCPServer(EventLoop& loop);
  ~TTCPServer() override;

  const std::string& Port() const { return port_; }
  void SetPort(const std::string& port) { port_ = port; }

  TOnData OnData;
  TOnAccept OnAccept;
  TOnClose OnClose;

  const TClientList& Clients() const { return clients_; }

  // Starts listening on Port at any local address. Ignored unless
  // ssClosed. Throws EPortConversionError for a bad Port text.
  void Open();
  void Close();
  void SendText(int socket, const std::string& text);
  std::string ReceiveText(int socket);
  // Removes `socket` from Clients and closes it; fires no event.
  void Disconnect(int socket);

 private:
  void HandleEvent(int socket, long event, int error) override;
  void AcceptOne();

  std::string port_;
  TClientList clients_;
};

}  // namespace velta

#endif  // VELTA_NET_TCP_SERVER_H_
