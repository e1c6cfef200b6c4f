#ifndef VELTA_SERVER_SYSTEMD_NOTIFY_H_
#define VELTA_SERVER_SYSTEMD_NOTIFY_H_

#include <string>

namespace velta {

// Sends `state` ("READY=1", "STATUS=...", "STOPPING=1", lines joined by
// "\n") to the service manager named by $NOTIFY_SOCKET, the sd_notify
// protocol of systemd. Returns false when no manager asked for it or the
// message could not be sent; the program runs on either way.
bool NotifyServiceManager(const std::string& state);

}  // namespace velta

#endif  // VELTA_SERVER_SYSTEMD_NOTIFY_H_
