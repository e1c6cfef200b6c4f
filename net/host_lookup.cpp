#include "net/host_lookup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "net/winsock_errors.h"

namespace velta {

// What the helper thread and the loop share. The event descriptor is closed
// by whichever side lets go last, so the thread never writes to a number
// that the loop has already handed back to the system.
struct HostLookup::Shared {
  ~Shared() {
    if (event_fd >= 0) ::close(event_fd);
  }
  std::mutex mutex;
  int event_fd = -1;
  int error = 0;
  std::uint32_t address = 0;
};

HostLookup::HostLookup(EventLoop& loop, Resolver& resolver,
                       const std::string& name, Done done)
    : loop_(loop), shared_(std::make_shared<Shared>()), done_(std::move(done)) {
  shared_->event_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (shared_->event_fd < 0) {
    // No descriptor left: the failure is told on the next pass, as the
    // result would have been.
    const int error = WinsockErrorFromErrno(errno);
    loop_.Post([this, error, alive = std::weak_ptr<Shared>(shared_)] {
      if (alive.expired()) return;
      shared_->error = error;
      Finished();
    });
    return;
  }
  watched_fd_ = shared_->event_fd;
  loop_.Watch(watched_fd_, kWatchRead, [this] { Finished(); });
  std::thread([shared = shared_, &resolver, name] {
    std::uint32_t address = 0;
    const int error = resolver.HostAddress(name, &address);
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->error = error;
    shared->address = error == 0 ? address : 0;
    const std::uint64_t one = 1;
    while (::write(shared->event_fd, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
  }).detach();
}

HostLookup::~HostLookup() {
  if (watched_fd_ >= 0) loop_.Unwatch(watched_fd_);
}

void HostLookup::Finished() {
  if (watched_fd_ >= 0) {
    loop_.Unwatch(watched_fd_);
    watched_fd_ = -1;
  }
  int error;
  std::uint32_t address;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    error = shared_->error;
    address = shared_->address;
  }
  // The receiver may destroy this object.
  Done done = std::move(done_);
  done_ = nullptr;
  if (done) done(error, address);
}

}  // namespace velta
