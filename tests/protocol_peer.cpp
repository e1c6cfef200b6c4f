/*
 * Acts as a client on the velta wire protocol over loopback. It splits what the server sends into
 * frames kept in arrival order, and signs list changes with the shared folder's key. Greeting must
 * come first, because it stores the nonce that Signed puts in each notice.
 */
#include "tests/protocol_peer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "net/testing/net_test_support.h"
#include "trust/notice_mac.h"

namespace velta::testing {

ProtocolPeer::ProtocolPeer(int port) : fd_(ConnectLoopback(port)) {}

ProtocolPeer::~ProtocolPeer() {
  if (fd_ >= 0) ::close(fd_);
}

void ProtocolPeer::Send(const std::string& bytes) {
  if (fd_ >= 0) ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

bool ProtocolPeer::Pump(int timeout_ms) {
  if (fd_ < 0) return false;
  pollfd watch{fd_, POLLIN, 0};
  // A timeout returns true with nothing read; false means the connection is gone or closed.
  if (::poll(&watch, 1, timeout_ms) <= 0) return true;
  char buffer[65536];
  const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n <= 0) return false;
  frames_.Append(std::string_view(buffer, static_cast<std::size_t>(n)));
  ServerFrame frame;
  for (FrameReader::Item item;
       (item = frames_.Next(frame)) != FrameReader::Item::kNone;) {
    if (item == FrameReader::Item::kFrame) {
      ready_.push_back(frame);
    } else {
      // Each item the reader yields that is not a frame adds one.
      ++other_bytes_;
    }
  }
  return true;
}

std::optional<ServerFrame> ProtocolPeer::NextFrame(int timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (ready_.empty()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    // Each poll waits for whatever time remains; the loop stops on a closed connection or an
    // expired deadline.
    if (!Pump(static_cast<int>(std::max<long>(left, 0))) || left <= 0) break;
  }
  if (ready_.empty()) return std::nullopt;
  ServerFrame frame = ready_.front();
  ready_.erase(ready_.begin());
  return frame;
}

std::string ProtocolPeer::Greeting(int timeout_ms) {
  const std::optional<ServerFrame> frame = NextFrame(timeout_ms);
  if (!frame || frame->kind != kGreetingFrame || frame->fields.size() != 2) {
    return {};
  }
  nonce_ = frame->fields[1];
  return nonce_;
}

std::string ProtocolPeer::Signed(const std::filesystem::path& folder,
                                 const ListChange& change) {
  const KeyReading key = ReadFolderKey(folder);
  // Without a readable folder key the notice is empty.
  if (!key.key) return {};
  const std::string payload = EncodeSignedPayload({change, {}, "test"});
  // Each signed notice takes the next number, the first being 1 on this connection.
  ++number_;
  return SignNotice(*key.key, nonce_, number_, payload);
}

}  // namespace velta::testing
