#include "runtime/broadcast.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "runtime/runtime.hpp"
#include "runtime/task.hpp"
#include "runtime_test_support.hpp"

namespace rilo::runtime {
namespace {

namespace asio = boost::asio;
using testing::run_bounded;

// Reads `n` results, writing items as their value and lags as "lag:<missed>".
asio::awaitable<std::vector<std::string>> read_n(BroadcastReceiver<int>& rx, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    auto r = co_await rx.recv();
    if (r.ok()) {
      out.push_back(std::to_string(r.value()));
    } else if (r.error().kind == RecvError::Kind::Lagged) {
      out.push_back("lag:" + std::to_string(r.error().missed));
    } else {
      out.push_back("closed");
    }
  }
  co_return out;
}

TEST(Broadcast, ReceiverMoreThanCapacityBehindLagsThenContinuesFromOldestKept) {
  Runtime rt(2);
  rt.start();
  Broadcast<int> channel(4);
  auto rx = channel.subscribe();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(channel.send(i), 1u);
  auto got = run_bounded(rt, read_n(rx, 5));
  EXPECT_EQ(got, (std::vector<std::string>{"lag:6", "6", "7", "8", "9"}));

  // Exactly `capacity` behind is not a lag.
  for (int i = 10; i < 14; ++i) channel.send(i);
  got = run_bounded(rt, read_n(rx, 4));
  EXPECT_EQ(got, (std::vector<std::string>{"10", "11", "12", "13"}));
}

TEST(Broadcast, DeliversToEverySubscriberFromItsSubscriptionOn) {
  Runtime rt(2);
  rt.start();
  Broadcast<int> channel(8);
  EXPECT_EQ(channel.send(1), 0u);  // nobody listens: dropped
  auto early = channel.subscribe();
  channel.send(2);
  auto late = channel.subscribe();
  channel.send(3);
  channel.close();
  EXPECT_EQ(run_bounded(rt, read_n(early, 3)), (std::vector<std::string>{"2", "3", "closed"}));
  EXPECT_EQ(run_bounded(rt, read_n(late, 2)), (std::vector<std::string>{"3", "closed"}));
}

TEST(Broadcast, WaitingReceiverWakesOnSendFromAnotherThread) {
  Runtime rt(2);
  rt.start();
  // Room for every item, so a receiver slowed down by a loaded machine cannot lag.
  Broadcast<int> channel(8);
  auto rx = channel.subscribe();
  std::thread sender([&] {
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      channel.send(i);
    }
  });
  // Each send happens 5 ms apart, so the receiver normally waits before each item.
  auto got = run_bounded(rt, read_n(rx, 3));
  sender.join();
  EXPECT_EQ(got, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(channel.receiver_count(), 1u);
}

TEST(Broadcast, DroppedReceiverIsNoLongerCounted) {
  Broadcast<int> channel(2);
  {
    auto rx = channel.subscribe();
    EXPECT_EQ(channel.send(1), 1u);
  }
  EXPECT_EQ(channel.receiver_count(), 0u);
  EXPECT_EQ(channel.send(2), 0u);
}

}  // namespace
}  // namespace rilo::runtime
