// Contract of EventLoop and AsyncSelector, run on every loop implementation.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/async_selector.h"
#include "net/testing/net_test_support.h"

namespace velta::testing {
namespace {

// Owns a connected pair of Unix stream sockets; if socketpair fails both ends stay -1 and the
// destructor skips them.
struct SocketPair {
  SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fd); }
  ~SocketPair() {
    for (int f : fd) {
      if (f >= 0) ::close(f);
    }
  }
  int fd[2] = {-1, -1};
};

// The byte is never read, so the read watch keeps firing on each pass; the first Step waits for a
// second call, and both pausing with kWatchNone and removing the watch must stop calls over 30 ms
// of stepping.
TEST_P(LoopContractTest, WatchIsLevelTriggeredUntilPausedOrRemoved) {
  SocketPair pair;
  ASSERT_EQ(::write(pair.fd[1], "x", 1), 1);
  int calls = 0;
  loop_->Watch(pair.fd[0], kWatchRead, [&] { ++calls; });
  ASSERT_TRUE(Step([&] { return calls >= 2; }));  // again while data waits

  loop_->SetWatchFlags(pair.fd[0], kWatchNone);
  int paused_at = calls;
  StepFor(*loop_, 30);
  EXPECT_EQ(calls, paused_at);

  loop_->SetWatchFlags(pair.fd[0], kWatchRead);
  ASSERT_TRUE(Step([&] { return calls > paused_at; }));

  loop_->Unwatch(pair.fd[0]);
  int removed_at = calls;
  StepFor(*loop_, 30);
  EXPECT_EQ(calls, removed_at);
}

// A fresh socket pair has room to send, so the write watch fires; the callback removes the watch
// so it does not fire again on every pass.
TEST_P(LoopContractTest, WriteWatchFiresForWritableSocket) {
  SocketPair pair;
  bool writable = false;
  loop_->Watch(pair.fd[0], kWatchWrite, [&] {
    writable = true;
    loop_->Unwatch(pair.fd[0]);
  });
  EXPECT_TRUE(Step([&] { return writable; }));
}

// Posted tasks run later in posting order, and one posted from inside a task runs after those
// already queued, giving 1, 2, 3, 4.
TEST_P(LoopContractTest, PostsRunInOrderAndNeverInsidePost) {
  std::vector<int> order;
  loop_->Post([&] {
    order.push_back(1);
    loop_->Post([&] { order.push_back(4); });
  });
  loop_->Post([&] { order.push_back(2); });
  loop_->Post([&] { order.push_back(3); });
  // Nothing runs inside Post itself.
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(Step([&] { return order.size() == 4; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

TEST_P(LoopContractTest, OneShotTimerFiresOncePeriodicUntilStopped) {
  int once = 0;
  int periodic = 0;
  loop_->StartTimer(5, false, [&] { ++once; });
  TimerId id = 0;
  // id is assigned before the loop runs, so the periodic callback can stop itself on its third
  // firing.
  id = loop_->StartTimer(5, true, [&] {
    if (++periodic == 3) loop_->StopTimer(id);
  });
  // A timer stopped before it is due must never fire.
  TimerId never = loop_->StartTimer(5, false, [&] { ADD_FAILURE(); });
  loop_->StopTimer(never);
  ASSERT_TRUE(Step([&] { return periodic == 3 && once == 1; }));
  // 40 ms more of stepping shows neither timer firing again.
  StepFor(*loop_, 40);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(periodic, 3);
}

// A callback closes another watched descriptor and gives its number to a new
// socket. Readiness seen for the old socket in the same pass must not reach
// the new watch.
TEST_P(LoopContractTest, ReplacedWatchNeverSeesItsPredecessorsReadiness) {
  // Both sockets are readable in the same pass; whichever callback runs first removes itself,
  // watches the other's descriptor with a new callback, and makes that descriptor number refer to
  // an empty socket through dup2.
  SocketPair a, b;
  ASSERT_EQ(::write(a.fd[1], "a", 1), 1);
  ASSERT_EQ(::write(b.fd[1], "b", 1), 1);
  int first_calls = 0;
  int stale_calls = 0;
  SocketPair fresh;
  auto replace_other = [&](int self, int other) {
    ++first_calls;
    loop_->Unwatch(self);
    loop_->Watch(other, kWatchRead, [&] { ++stale_calls; });
    ASSERT_EQ(::dup2(fresh.fd[0], other), other);  // nothing to read there
  };
  loop_->Watch(a.fd[0], kWatchRead, [&] { replace_other(a.fd[0], b.fd[0]); });
  loop_->Watch(b.fd[0], kWatchRead, [&] { replace_other(b.fd[0], a.fd[0]); });
  ASSERT_TRUE(Step([&] { return first_calls > 0; }));
  StepFor(*loop_, 30);
  // Exactly one first callback runs, and the new watch on the reused number never fires, since its
  // socket has nothing to read.
  EXPECT_EQ(first_calls, 1);
  EXPECT_EQ(stale_calls, 0);
  loop_->Unwatch(a.fd[0]);
  loop_->Unwatch(b.fd[0]);
}

TEST_P(LoopContractTest, CallbackMayRemoveItselfAndOthers) {
  SocketPair a, b;
  ASSERT_EQ(::write(a.fd[1], "a", 1), 1);
  ASSERT_EQ(::write(b.fd[1], "b", 1), 1);
  int calls = 0;
  // Whichever callback runs first removes both watches; the other, ready in the same pass, must
  // not run.
  auto remove_both = [&] {
    ++calls;
    loop_->Unwatch(a.fd[0]);
    loop_->Unwatch(b.fd[0]);
  };
  loop_->Watch(a.fd[0], kWatchRead, remove_both);
  loop_->Watch(b.fd[0], kWatchRead, remove_both);
  ASSERT_TRUE(Step([&] { return calls > 0; }));
  StepFor(*loop_, 30);
  EXPECT_EQ(calls, 1);
}

// --- AsyncSelector: the notification rules of WSAAsyncSelect -------------

struct Notice {
  // One kFd flag, paired below with a Windows Sockets error code or 0.
  long event;
  int error;
  bool operator==(const Notice&) const = default;
};

// A loopback TCP connection: near_ is the connecting end and far_ the accepted end, and the
// listener stays open until destruction.
class Connection {
 public:
  Connection() {
    int port = 0;
    listener_ = ListenLoopback(&port);
    near_ = ConnectLoopback(port);
    far_ = AcceptBlocking(listener_);
  }
  ~Connection() {
    for (int fd : {listener_, near_, far_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  int near() const { return near_; }
  int far() const { return far_; }
  void CloseFar() {
    ::close(far_);
    far_ = -1;
  }
  // Closing with a reset makes the near end see a close notice carrying 10054, as the reset test
  // expects.
  void ResetFar() {
    CloseWithReset(far_);
    far_ = -1;
  }

 private:
  int listener_ = -1;
  int near_ = -1;
  int far_ = -1;
};

// 3000 waiting bytes give one read notice and no more until Receive; after a 1024-byte receive
// 1976 bytes remain, so one more notice comes, and reading the rest brings none.
TEST_P(SelectorContractTest, ReadIsAnnouncedOnceUntilTheNextReceive) {
  Connection c;
  AsyncSelector selector(*loop_);
  std::vector<Notice> notices;
  selector.Select(c.near(), kFdRead | kFdClose, [&](int, long e, int err) {
    notices.push_back({e, err});
  });
  WriteAll(c.far(), std::string(3000, 'x'));
  ASSERT_TRUE(Step([&] { return notices.size() == 1; }));
  StepFor(*loop_, 30);
  EXPECT_EQ(notices.size(), 1u);

  char buffer[1024];
  int err = 0;
  EXPECT_EQ(selector.Receive(c.near(), buffer, sizeof(buffer), 0, &err), 1024);
  ASSERT_TRUE(Step([&] { return notices.size() == 2; }));  // data remains
  std::size_t total = 1024;
  while (total < 3000) {
    ssize_t n = selector.Receive(c.near(), buffer, sizeof(buffer), 0, &err);
    ASSERT_GT(n, 0);
    total += static_cast<std::size_t>(n);
  }
  StepFor(*loop_, 30);
  EXPECT_EQ(notices.size(), 2u);
  for (const Notice& n : notices) EXPECT_EQ(n, (Notice{kFdRead, 0}));
  // An emptied socket fails Receive with 10035, the Windows Sockets would-block code.
  EXPECT_EQ(selector.Receive(c.near(), buffer, sizeof(buffer), 0, &err), -1);
  EXPECT_EQ(err, 10035);
}

// A handler that reads in the read notice and one that ignores it must both get exactly one read
// then one close, and the 100 bytes must still be readable in the close notice, where the ignorer
// reads them all.
TEST_P(SelectorContractTest, CloseFollowsTheDataAndLeavesItReadable) {
  struct Case {
    const char* name;
    bool read_in_data_handler;
  };
  for (const Case& c : {Case{"reader", true}, Case{"ignorer", false}}) {
    SCOPED_TRACE(c.name);
    Connection conn;
    AsyncSelector selector(*loop_);
    std::vector<Notice> notices;
    std::string received;
    char buffer[1024];
    selector.Select(
        conn.near(), kFdRead | kFdClose, [&](int fd, long e, int err) {
          notices.push_back({e, err});
          if (e == kFdRead && !c.read_in_data_handler) return;
          int rerr = 0;
          ssize_t n = selector.Receive(fd, buffer, sizeof(buffer), 0, &rerr);
          if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        });
    WriteAll(conn.far(), std::string(100, 'd'));
    conn.CloseFar();
    ASSERT_TRUE(Step(
        [&] { return !notices.empty() && notices.back().event == kFdClose; }));
    StepFor(*loop_, 30);
    EXPECT_EQ(notices, (std::vector<Notice>{{kFdRead, 0}, {kFdClose, 0}}));
    EXPECT_EQ(received, std::string(100, 'd'));
  }
}

// A reset peer gives only a close notice carrying 10054, with no read notice first.
TEST_P(SelectorContractTest, ResetArrivesAsClose10054) {
  Connection c;
  AsyncSelector selector(*loop_);
  std::vector<Notice> notices;
  selector.Select(c.near(), kFdRead | kFdClose, [&](int, long e, int err) {
    notices.push_back({e, err});
  });
  c.ResetFar();
  ASSERT_TRUE(Step([&] { return !notices.empty(); }));
  StepFor(*loop_, 30);
  EXPECT_EQ(notices, (std::vector<Notice>{{kFdClose, 10054}}));
}

// Connecting to the listening port and to an unused one: each gives exactly one kFdConnect notice,
// carrying 0 or 10061, and ConnectPending is true from the call until then.
TEST_P(SelectorContractTest, ConnectIsAnnouncedOnceWithItsResult) {
  int port = 0;
  int listener = ListenLoopback(&port);
  struct Case {
    const char* name;
    int port;
    int error;
  };
  for (const Case& c :
       {Case{"accepted", port, 0}, Case{"refused", UnusedPort(), 10061}}) {
    SCOPED_TRACE(c.name);
    AsyncSelector selector(*loop_);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::vector<Notice> notices;
    selector.Select(fd, kFdConnect | kFdRead | kFdClose,
                    [&](int, long e, int err) {
                      notices.push_back({e, err});
                    });
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(c.port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(selector.Connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)),
              0);
    EXPECT_TRUE(selector.ConnectPending(fd));
    ASSERT_TRUE(Step([&] { return !notices.empty(); }));
    StepFor(*loop_, 30);
    EXPECT_EQ(notices, (std::vector<Notice>{{kFdConnect, c.error}}));
    EXPECT_FALSE(selector.ConnectPending(fd));
    // The registration is dropped before the descriptor is closed, as the components do.
    selector.Select(fd, 0, nullptr);
    ::close(fd);
  }
  ::close(listener);
}

// Two waiting connections give one accept notice; accepting one brings the next notice because
// another still waits, and accepting the last brings none.
TEST_P(SelectorContractTest, AcceptIsAnnouncedOnceUntilTheNextAccept) {
  int port = 0;
  int listener = ListenLoopback(&port);
  AsyncSelector selector(*loop_);
  int notices = 0;
  selector.Select(listener, kFdAccept, [&](int, long e, int err) {
    EXPECT_EQ(e, kFdAccept);
    EXPECT_EQ(err, 0);
    ++notices;
  });
  int c1 = ConnectLoopback(port);
  int c2 = ConnectLoopback(port);
  ASSERT_TRUE(Step([&] { return notices == 1; }));
  StepFor(*loop_, 30);
  EXPECT_EQ(notices, 1);
  int err = 0;
  int s1 = selector.Accept(listener, &err);
  ASSERT_GE(s1, 0);
  ASSERT_TRUE(Step([&] { return notices == 2; }));  // the second waits
  int s2 = selector.Accept(listener, &err);
  ASSERT_GE(s2, 0);
  StepFor(*loop_, 30);
  EXPECT_EQ(notices, 2);
  for (int fd : {c1, c2, s1, s2, listener}) ::close(fd);
}

// A handler replacing its own registration stops the old handler at once, and the new one gets a
// notice for the data still unread; after Select with 0 flags neither the new data nor the close
// reaches any handler.
TEST_P(SelectorContractTest, NothingArrivesAfterCancelOrReplace) {
  Connection c;
  AsyncSelector selector(*loop_);
  int old_calls = 0;
  int new_calls = 0;
  selector.Select(c.near(), kFdRead | kFdClose, [&](int fd, long, int) {
    ++old_calls;
    // Replaced from inside its own notification.
    selector.Select(fd, kFdRead | kFdClose,
                    [&](int, long, int) { ++new_calls; });
  });
  WriteAll(c.far(), "one");
  ASSERT_TRUE(Step([&] { return new_calls == 1; }));  // data still waits
  EXPECT_EQ(old_calls, 1);

  selector.Select(c.near(), 0, nullptr);
  WriteAll(c.far(), "two");
  c.CloseFar();
  StepFor(*loop_, 40);
  EXPECT_EQ(old_calls, 1);
  EXPECT_EQ(new_calls, 1);
}

// Read and close are ready together; the handler destroys the selector on the first, so the second
// must not be delivered.
TEST_P(SelectorContractTest, HandlerMayDestroyTheSelector) {
  Connection c;
  auto selector = std::make_unique<AsyncSelector>(*loop_);
  int calls = 0;
  selector->Select(c.near(), kFdRead | kFdClose, [&](int, long, int) {
    ++calls;
    selector.reset();
  });
  WriteAll(c.far(), "data");
  c.CloseFar();  // read and close are both ready in one pass
  ASSERT_TRUE(Step([&] { return calls > 0; }));
  StepFor(*loop_, 30);
  EXPECT_EQ(calls, 1);
}

// The move AdoptConnecting makes: a connect started under one selector, whose registration is then
// dropped, is taken up by a second selector, and destroying the first afterwards produces no
// notice anywhere.
TEST_P(SelectorContractTest,
       AConnectStartedElsewhereIsAnnouncedOnceByItsNewOwner) {
  int port = 0;
  int listener = ListenLoopback(&port);
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  std::vector<Notice> first_notices;
  std::vector<Notice> notices;
  auto first = std::make_unique<AsyncSelector>(*loop_);
  first->Select(fd, kFdConnect | kFdRead | kFdClose, [&](int, long e, int err) {
    first_notices.push_back({e, err});
  });
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(first->Connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
  first->Select(fd, 0, nullptr);
  AsyncSelector second(*loop_);
  second.Select(fd, kFdConnect | kFdRead | kFdClose, [&](int, long e, int err) {
    notices.push_back({e, err});
  });
  // ExpectConnect marks the connect as pending for the new owner, so its outcome arrives as one
  // kFdConnect notice.
  second.ExpectConnect(fd);
  first.reset();
  ASSERT_TRUE(Step([&] { return !notices.empty(); }));
  StepFor(*loop_, 30);
  EXPECT_EQ(notices, (std::vector<Notice>{{kFdConnect, 0}}));
  EXPECT_TRUE(first_notices.empty());
  second.Select(fd, 0, nullptr);
  ::close(fd);
  ::close(listener);
}

}  // namespace
}  // namespace velta::testing
