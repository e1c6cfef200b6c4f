#ifndef VELTA_CLIENT_COMMON_SERVER_CONNECTION_H_
#define VELTA_CLIENT_COMMON_SERVER_CONNECTION_H_

#include <string>

namespace velta {

// The main window's connection to the server, as the client's logic uses
// it. The program implements it over TTCPClient; its events go to
// ServerSession. Texts are bytes as they travel.
class ServerConnection {
 public:
  virtual ~ServerConnection() = default;

  virtual std::string Host() const = 0;
  virtual void SetHost(const std::string& host) = 0;
  virtual std::string Port() const = 0;
  virtual void SetPort(const std::string& port) = 0;

  // Starts connecting; does nothing while a connection stands or is being
  // made. May raise for a port text that is no port.
  virtual void Open() = 0;
  // Closes the connection; no event follows.
  virtual void Close() = 0;
  virtual void SendText(const std::string& text) = 0;
  // One receive of at most 1024 bytes.
  virtual std::string ReceiveText() = 0;

  virtual std::string LocalHostName() = 0;
  // The local port of the standing connection, as text.
  virtual std::string LocalPort() = 0;
};

}  // namespace velta

#endif  // VELTA_CLIENT_COMMON_SERVER_CONNECTION_H_
