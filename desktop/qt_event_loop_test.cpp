/*
 * Runs the shared network contract tests against QtEventLoop, and checks that Run returns after
 * Stop while plain Qt timers are still dispatched.
 */
#include "desktop/qt_event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "net/testing/net_test_support.h"

namespace velta::testing {
namespace {

const LoopFactory kQtLoop{
    "qt", [] { return std::unique_ptr<EventLoop>(new QtEventLoop()); }};

VELTA_INSTANTIATE_NET_CONTRACTS(Qt, kQtLoop);

TEST(QtEventLoopTest, RunEndsOnStopAndSharesTheApplicationLoop) {
  QtEventLoop loop;
  int ticks = 0;
  bool qt_timer = false;
  QTimer::singleShot(1, [&] { qt_timer = true; });
  // A periodic 1 ms timer whose third tick calls Stop, so Run returns with exactly 3 ticks.
  loop.StartTimer(1, true, [&] {
    if (++ticks == 3) loop.Stop();
  });
  loop.Run();
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(qt_timer);  // Qt's own events run in the same loop
}

}  // namespace
}  // namespace velta::testing
