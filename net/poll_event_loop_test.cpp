/*
 * Passes a factory named poll, which builds a PollEventLoop, to the shared net contract
 * instantiation, then checks Run and the order of posts.
 */
#include "net/poll_event_loop.h"

#include <gtest/gtest.h>

#include "net/testing/net_test_support.h"

namespace velta::testing {
namespace {

const LoopFactory kPollLoop{
    "poll", [] { return std::unique_ptr<EventLoop>(new PollEventLoop()); }};

VELTA_INSTANTIATE_NET_CONTRACTS(Poll, kPollLoop);

TEST(PollEventLoopTest, RunReturnsAfterStopAndWhenNothingIsLeft) {
  PollEventLoop loop;
  int ticks = 0;
  // The timer stops the loop on its third tick; the second Run returns at once because no timer is
  // left.
  TimerId id = loop.StartTimer(1, true, [&] {
    if (++ticks == 3) loop.Stop();
  });
  loop.Run();
  EXPECT_EQ(ticks, 3);
  loop.StopTimer(id);
  loop.Run();  // no watch, timer or post left: returns at once
  EXPECT_EQ(loop.WatchCount(), 0u);
}

TEST(PollEventLoopTest, NestedPassKeepsThePostOrder) {
  PollEventLoop loop;
  std::vector<int> order;
  loop.Post([&] {
    order.push_back(1);
    // The nested pass runs posts 2 and 3, and the outer pass then finds the queue empty, so the
    // order stays 1, 2, 3.
    loop.RunOnce(0);  // as a modal dialog would
  });
  loop.Post([&] { order.push_back(2); });
  loop.Post([&] { order.push_back(3); });
  loop.RunOnce(0);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace velta::testing
