#ifndef VELTA_NET_HOST_LOOKUP_H_
#define VELTA_NET_HOST_LOOKUP_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "net/event_loop.h"
#include "net/resolver.h"

namespace velta {

// One host-name look-up that waits on a helper thread, so that a slow or
// unreachable name service never holds up the event loop. The result comes
// back on the loop's thread through a descriptor that the loop watches.
//
// Destroying the object cancels the delivery; the helper thread finishes its
// look-up on its own and its result is dropped.
class HostLookup {
 public:
  // Receives 0 and the IPv4 address in network byte order, or a Windows
  // Sockets error (11001 when the name is not known) and 0.
  using Done = std::function<void(int error, std::uint32_t address)>;

  // Starts looking up `name` with `resolver`, which is called on the helper
  // thread and must be safe to call from there and outlive the look-up.
  // `done` runs once on `loop`, never from inside Start. `loop` must outlive
  // this object.
  HostLookup(EventLoop& loop, Resolver& resolver, const std::string& name,
             Done done);
  HostLookup(const HostLookup&) = delete;
  HostLookup& operator=(const HostLookup&) = delete;
  ~HostLookup();

 private:
  struct Shared;
  void Finished();

  EventLoop& loop_;
  std::shared_ptr<Shared> shared_;
  Done done_;
  int watched_fd_ = -1;
};

}  // namespace velta

#endif  // VELTA_NET_HOST_LOOKUP_H_
