#ifndef VELTA_NET_TESTING_NET_TEST_SUPPORT_H_
#define VELTA_NET_TESTING_NET_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "net/event_loop.h"

namespace velta::testing {

// Makes one kind of event loop; the contract suites run once per kind.
struct LoopFactory {
  std::string name;
  std::function<std::unique_ptr<EventLoop>()> make;
};

inline void PrintTo(const LoopFactory& factory, std::ostream* os) {
  *os << factory.name;
}

inline std::string LoopName(const ::testing::TestParamInfo<LoopFactory>& info) {
  return info.param.name;
}

// Steps `loop` until `done` holds or `deadline_ms` has passed; returns done().
bool StepUntil(EventLoop& loop, const std::function<bool()>& done,
               int deadline_ms = 10000);
// Steps `loop` for about `ms` milliseconds (to show that nothing happens).
void StepFor(EventLoop& loop, int ms);

// Plain blocking helpers for the far end of a test connection.
int ListenLoopback(int* port, int backlog = 64);  // returns the listener
int ConnectLoopback(int port);                    // blocking connect
int AcceptBlocking(int listener);
void WriteAll(int fd, const std::string& data);
std::string ReadAll(int fd);  // until the peer closes
void CloseWithReset(int fd);  // close that sends RST
// A loopback port where nothing listens.
int UnusedPort();

int OpenDescriptorCount();
// Raises the soft descriptor limit to at least `wanted`; false if it can't.
bool RaiseDescriptorLimit(int wanted);

class LoopTest : public ::testing::TestWithParam<LoopFactory> {
 protected:
  void SetUp() override { loop_ = GetParam().make(); }
  void TearDown() override { loop_.reset(); }
  bool Step(const std::function<bool()>& done, int deadline_ms = 10000) {
    return StepUntil(*loop_, done, deadline_ms);
  }
  std::unique_ptr<EventLoop> loop_;
};

class LoopContractTest : public LoopTest {};
class SelectorContractTest : public LoopTest {};
class SocketContractTest : public LoopTest {};
class SocketLoadTest : public LoopTest {};

}  // namespace velta::testing

// Runs every contract suite on the loops made by `factory`.
#define VELTA_INSTANTIATE_NET_CONTRACTS(prefix, factory)                       \
  INSTANTIATE_TEST_SUITE_P(prefix, LoopContractTest,                           \
                           ::testing::Values(factory),                         \
                           ::velta::testing::LoopName);                        \
  INSTANTIATE_TEST_SUITE_P(prefix, SelectorContractTest,                       \
                           ::testing::Values(factory),                         \
                           ::velta::testing::LoopName);                        \
  INSTANTIATE_TEST_SUITE_P(prefix, SocketContractTest,                         \
                           ::testing::Values(factory),                         \
                           ::velta::testing::LoopName);                        \
  INSTANTIATE_TEST_SUITE_P(prefix, SocketLoadTest, ::testing::Values(factory), \
                           ::velta::testing::LoopName)

#endif  // VELTA_NET_TESTING_NET_TEST_SUPPORT_H_
