/*
 * The tests run a PeerOutbox over a Unix socket pair with small buffers, so large texts cannot go
 * out at once. A PollEventLoop is stepped until the far end has drained them. They check that a
 * newer text replaces the unsent rest, that the watch exists only while bytes wait, and that a
 * closed reader is reported both at once and later.
 */
#include "server/peer_outbox.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "net/poll_event_loop.h"
#include "net/testing/net_test_support.h"

namespace velta {
namespace {

using ::velta::testing::StepUntil;

class PeerOutboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_), 0);
    // The buffers are shrunk so that a 1 MiB text must partly wait.
    int small = 16 * 1024;
    ::setsockopt(fds_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    ::setsockopt(fds_[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    outbox_ = std::make_unique<PeerOutbox>(loop_, fds_[0],
                                           [this](int e) { error_ = e; });
  }
  void TearDown() override {
    outbox_.reset();
    ::close(fds_[0]);
    if (fds_[1] >= 0) ::close(fds_[1]);
  }
  // Reads what has arrived at the far end without waiting.
  void Drain() {
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(fds_[1], buffer, sizeof(buffer), MSG_DONTWAIT)) > 0) {
      received_.append(buffer, static_cast<std::size_t>(n));
    }
  }
  static std::shared_ptr<const std::string> Text(char c) {
    return std::make_shared<const std::string>(1 << 20, c);
  }

  PollEventLoop loop_;
  int fds_[2] = {-1, -1};
  std::unique_ptr<PeerOutbox> outbox_;
  std::string received_;
  int error_ = 0;
};

TEST_F(PeerOutboxTest, KeepsOnlyTheNewestTextForASlowReader) {
  ASSERT_EQ(outbox_->Send(Text('x')), 0);
  ASSERT_GT(outbox_->PendingBytes(), 0u);  // the reader has not read yet
  // The one watch is the outbox's duplicate descriptor.
  EXPECT_EQ(loop_.WatchCount(), 1u);
  ASSERT_EQ(outbox_->Send(Text('y')), 0);
  // The second text replaced the first's rest, so at most 1 MiB waits.
  EXPECT_LE(outbox_->PendingBytes(), std::size_t{1} << 20);

  ASSERT_TRUE(StepUntil(loop_, [&] {
    Drain();
    return outbox_->PendingBytes() == 0;
  }));
  Drain();
  // Whatever of the first text went out, then the whole second one.
  ASSERT_GE(received_.size(), std::size_t{1} << 20);
  EXPECT_LT(received_.size(), std::size_t{2} << 20);
  EXPECT_EQ(received_.substr(received_.size() - (1 << 20)), *Text('y'));
  EXPECT_EQ(received_.find('y'), received_.size() - (1 << 20));
  EXPECT_EQ(loop_.WatchCount(), 0u);  // the duplicate descriptor is gone
  EXPECT_EQ(error_, 0);
}

TEST_F(PeerOutboxTest, ReportsAVanishedReader) {
  ::close(fds_[1]);
  fds_[1] = -1;
  // With the reader closed, the first send fails and returns 10054, the code this outbox gives for
  // a closed peer, and nothing stays queued.
  EXPECT_EQ(outbox_->Send(std::make_shared<const std::string>("abc")), 10054);
  EXPECT_EQ(outbox_->PendingBytes(), 0u);
}

TEST_F(PeerOutboxTest, ReportsAReaderThatVanishesWhileBytesWait) {
  ASSERT_EQ(outbox_->Send(Text('x')), 0);
  ASSERT_GT(outbox_->PendingBytes(), 0u);
  ::close(fds_[1]);
  fds_[1] = -1;
  // The error reaches the outbox only through the loop's writability callback, which calls
  // on_error_.
  ASSERT_TRUE(StepUntil(loop_, [&] { return error_ != 0; }));
  EXPECT_EQ(error_, 10054);
  EXPECT_EQ(outbox_->PendingBytes(), 0u);
  EXPECT_EQ(loop_.WatchCount(), 0u);
}

}  // namespace
}  // namespace velta
