#ifndef VELTA_NET_TCP_CLIENT_H_
#define VELTA_NET_TCP_CLIENT_H_

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "net/custom_wsocket.h"
#include "net/host_lookup.h"

namespace velta {

// One outgoing TCP connection to Host:Port.
//
// Events of a successful connection, in order: OnConnect (State still
// ssConnecting), any number of OnData, then OnClose when the peer closes
// (the socket still open, so the handler may read what is left), after
// which the component is ssClosed. OnError at any failure; a refused
// connection reports 10061 and stays ssConnecting until Close.
//
// Nothing waits on the caller's thread: a host name is looked up on a
// helper thread and the connection is made in the background. An unknown
// host reports 11001 and a connection not made within ConnectWaitMs (look-up
// included) reports 10060, each from the event loop with the component back
// in ssClosed.
//
// The one-shot sequence SetHost, SetPort, Open, SendText, Close in one
// handler delivers the text to a reachable peer: SendText on a connection
// still being made keeps the text until the connection stands, and Close
// leaves such a text to go out on its own; a failure to deliver it is still
// reported through OnError. The component is free for the next Open at once.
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

  // Longest time a connection may take to be made (ms), look-up included.
  int ConnectWaitMs() const { return connect_wait_ms_; }
  void SetConnectWaitMs(int ms) { connect_wait_ms_ = ms; }

  // Texts handed over by Close that are still on their way.
  std::size_t DeliveriesUnderWay() const { return couriers_.size(); }

 private:
  enum class Attempt { kIdle, kLookingUp, kConnecting, kMade, kFailed };
  using Clock = std::chrono::steady_clock;

  void HandleEvent(int socket, long event, int error) override;
  void Connect(const sockaddr_in& address);
  void LookedUp(int error, std::uint32_t address);
  void StartTimer(Clock::time_point deadline);
  void StopTimer();
  void TimedOut();
  // Abandons the attempt under way and reports `error`; ssClosed after.
  void FailAttempt(int error);
  // Gives the attempt under way and its waiting text to a courier.
  void HandOver();
  void AdoptConnecting(int fd, sockaddr_in address);
  void SendWaitingText(int socket);

  std::string host_;
  std::string port_;
  int connect_wait_ms_ = 3000;
  std::uint64_t connection_serial_ = 0;  // counts Opens
  Attempt attempt_ = Attempt::kIdle;
  sockaddr_in address_{};  // port, and the address once known
  std::unique_ptr<HostLookup> lookup_;
  TimerId timer_ = 0;
  Clock::time_point deadline_{};
  std::string waiting_text_;
  // A courier closes itself once its text is sent, then tells its owner.
  bool close_when_sent_ = false;
  std::function<void()> on_finished_;
  std::list<std::unique_ptr<TTCPClient>> couriers_;
};

}  // namespace velta

#endif  // VELTA_NET_TCP_CLIENT_H_
