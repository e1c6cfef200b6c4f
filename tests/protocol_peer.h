#ifndef VELTA_TESTS_PROTOCOL_PEER_H_
#define VELTA_TESTS_PROTOCOL_PEER_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "schedule/list_change.h"
#include "schedule/server_frames.h"

namespace velta::testing {

// One connection to a real server, spoken byte by byte as the system tests
// need it: as a client of this version (greeting, hello, signed notices),
// as an older client (bare "a"), or as a stranger without the key.
class ProtocolPeer {
 public:
  // Connects to 127.0.0.1:`port`; Connected() tells whether it worked.
  explicit ProtocolPeer(int port);
  ~ProtocolPeer();
  ProtocolPeer(const ProtocolPeer&) = delete;
  ProtocolPeer& operator=(const ProtocolPeer&) = delete;

  bool Connected() const { return fd_ >= 0; }
  int Fd() const { return fd_; }

  // Waits for the greeting (at most `timeout_ms`); its nonce, or empty.
  std::string Greeting(int timeout_ms = 10000);
  void Send(const std::string& bytes);
  // A notice signed with the key of `folder`, numbered next.
  std::string Signed(const std::filesystem::path& folder,
                     const ListChange& change);
  // The next frame within `timeout_ms`; list texts between are counted in
  // OtherBytes. Nothing when none came or the server closed.
  std::optional<ServerFrame> NextFrame(int timeout_ms = 10000);
  // Everything that arrives within `timeout_ms`, appended to the reader.
  // Returns false when the server closed the connection.
  bool Pump(int timeout_ms);
  // How many runs of list text came (between or before frames).
  std::size_t OtherBytes() const { return other_bytes_; }
  std::uint64_t LastNumber() const { return number_; }

 private:
  int fd_ = -1;
  FrameReader frames_;
  std::vector<ServerFrame> ready_;
  std::size_t other_bytes_ = 0;
  std::string nonce_;
  std::uint64_t number_ = 0;
};

}  // namespace velta::testing

#endif  // VELTA_TESTS_PROTOCOL_PEER_H_
