/*
 * Runs the schedule server without a window on a poll loop until SIGINT or SIGTERM arrives. Both
 * signals are blocked and read through a signalfd that the loop watches, so a signal only stops
 * the loop and shutdown runs as ordinary code. The server's callbacks write status lines to out
 * and failures to err, and a server error sets the exit status to 1 and stops the loop. When an
 * HTTP port is set, a write queue and a web publisher are wired to the server before the service
 * manager is told that it is ready.
 */
#include "server/headless_runner.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/local_addresses.h"
#include "net/poll_event_loop.h"
#include "server/http/web_publisher.h"
#include "server/web_write_queue.h"
#include "server/schedule_server.h"
#include "server/server_texts.h"
#include "server/systemd_notify.h"

namespace velta {

namespace {

constexpr char kProgram[] = "veltsrv: ";

// SIGINT and SIGTERM as readable events of a descriptor for the time this
// object lives; the signal mask before it is restored afterwards.
class TerminationSignals {
 public:
  // Blocking comes before signalfd so that the two signals queue for the descriptor rather than
  // taking their default action; if signalfd fails, fd_ is -1 and the caller checks Descriptor.
  TerminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &set, &old_mask_);
    fd_ = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  }
  // The old mask is restored even when the descriptor was never opened.
  ~TerminationSignals() {
    if (fd_ >= 0) ::close(fd_);
    ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  int Descriptor() const { return fd_; }
  // Takes the waiting signals; true when there was one.
  bool Take() {
    bool any = false;
    signalfd_siginfo info;
    while (::read(fd_, &info, sizeof(info)) == sizeof(info)) any = true;
    return any;
  }

 private:
  sigset_t old_mask_;
  int fd_ = -1;
};

// Opens the HTTP side and feeds it every published list; null after
// telling `err` why it could not be opened.
std::unique_ptr<http::WebPublisher> StartWebSide(const HeadlessOptions& options,
                                                 ScheduleServer& server,
                                                 WebWriteQueue& writes,
                                                 std::ostream& out,
                                                 std::ostream& err) {
  http::HttpOptions http;
  http.port = static_cast<uint16_t>(options.http_port);
  http.bind = options.http_bind;
  http.state_folder = options.folder;
  http.private_pages = options.http_private;
  http.tls_certificate = options.http_tls_certificate;
  http.tls_key = options.http_tls_key;
  http.per_address_connections =
      static_cast<unsigned>(options.http_per_address);
  http.request_seconds = static_cast<unsigned>(options.http_request_seconds);
  http.log = [&err](const std::string& message) {
    err << kProgram << message << std::endl;
  };
  auto web = std::make_unique<http::WebPublisher>(options.folder, http);
  web->OnFileError = [&err](const std::string& message) {
    err << kProgram << message << std::endl;
  };
  // History is wired and sent once through TellHistory before Start, while the list callback is
  // attached only after Start succeeds.
  server.OnHistoryChanged =
      [page = web.get()](
          std::shared_ptr<const std::vector<ChangeRecord>> records) {
        page->HistoryChanged(std::move(records));
      };
  server.TellHistory();
  // Writes from the web side go through the queue rather than straight to the server, and done is
  // handed along to be called with the result.
  web->Side().OnWrite = [&writes](http::WebWrite write,
                                  std::function<void(http::WebWriteResult)>
                                      done) {
    writes.Push(std::move(write), std::move(done));
  };
  std::string error;
  if (!web->Start(error)) {
    err << kProgram << error << std::endl;
    return nullptr;
  }
  server.OnListPublished =
      [page = web.get()](std::shared_ptr<const LineList> lines) {
        page->Published(std::move(lines));
      };
  // The printed address marks HTTPS only by whether certificate text was given.
  out << http::WebAddressText(options.http_bind, web->Port(),
                              !options.http_tls_certificate.empty())
      << std::endl;
  return web;
}

}  // namespace

// With no reachable address, the line says that clients can connect only from this machine.
std::string ClientAddressesText(const std::vector<std::string>& addresses) {
  if (addresses.empty()) {
    return "クライアントからの接続先: このマシンの中からだけ (127.0.0.1)";
  }
  std::string text = "クライアントからの接続先:";
  for (const std::string& address : addresses) text += " " + address;
  return text;
}

int RunHeadless(const HeadlessOptions& options, std::ostream& out,
                std::ostream& err) {
  // Sends use MSG_NOSIGNAL; this also covers anything else writing to a
  // closed pipe, such as a log reader that went away.
  ::signal(SIGPIPE, SIG_IGN);
  // The object lives for the whole function, so both signals stay blocked until RunHeadless
  // returns.
  TerminationSignals signals;
  if (signals.Descriptor() < 0) {
    err << kProgram << "シグナルを受け取れません: " << std::strerror(errno)
        << std::endl;
    return 1;
  }

  PollEventLoop loop;
  ScheduleServer server(loop, options.port, options.prefix);
  ServerState state;
  state.folder = options.folder;
  state.journal = options.journal;
  state.journal_days = options.journal_days;
  state.keep_past_months = options.keep_past_months;
  server.SetState(state);
  int status = 0;
  bool failed = false;
  server.OnStatusChange = [&out](const std::string& text) {
    if (!text.empty()) out << text << std::endl;
  };
  server.OnFileError = [&err](const std::string& message) {
    err << kProgram << message << std::endl;
  };
  server.OnWarning = [&err](const std::string& message) {
    err << kProgram << message << std::endl;
  };
  // This can run during StartListening as well as inside the loop; failed lets the code after
  // StartListening notice an error that came before the loop ran.
  server.OnServerError = [&](const std::string& detail) {
    err << kProgram << kServerErrorText << ": " << detail << std::endl;
    status = 1;
    failed = true;
    loop.Stop();
  };
  // A readable descriptor with nothing to take leaves the loop running.
  loop.Watch(signals.Descriptor(), kWatchRead, [&] {
    if (signals.Take()) loop.Stop();
  });

  server.StartListening();
  if (failed) {
    loop.Unwatch(signals.Descriptor());
    return status;
  }
  // The status names the host's own address, often loopback; clients need
  // the addresses other machines reach.
  out << "  " << ClientAddressesText(ReachableLocalAddresses()) << std::endl;
  std::unique_ptr<http::WebPublisher> web;
  // Goes before the web side, whose waiting writes it answers.
  std::unique_ptr<WebWriteQueue> writes;
  // Without --http-port the value is -1, and neither the queue nor the web side is made.
  if (options.http_port >= 0) {
    writes = std::make_unique<WebWriteQueue>(loop, server);
    web = StartWebSide(options, server, *writes, out, err);
    // A web side that cannot start ends the whole run with 1 after the listener is closed.
    if (!web) {
      server.StopListening();
      loop.Unwatch(signals.Descriptor());
      return 1;
    }
  }
  // READY is sent only once the listener and any web side are up, and STATUS carries the server's
  // current status text.
  NotifyServiceManager("READY=1\nSTATUS=" + server.Status());
  loop.Run();

  NotifyServiceManager("STOPPING=1");
  // The web side is stopped before the listener; status is still 0 unless OnServerError ran.
  if (web) web->Stop();
  server.StopListening();
  loop.Unwatch(signals.Descriptor());
  return status;
}

}  // namespace velta
