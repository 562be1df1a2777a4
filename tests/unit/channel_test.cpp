/*
 * Tests a bounded channel made by make_channel. try_send refuses instead of waiting when the
 * buffer is full, and sends fail once the receiver is gone. The receiver gets nullopt only after
 * every counted sender is gone and the buffered messages are drained. Each receive runs as a
 * coroutine spawned on pool() and is awaited through a std::future, so tests can drive it from
 * plain threads.
 */
#include "runtime/channel.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <thread>

namespace lumivane::runtime {
namespace {

template <class T>
std::optional<T> receive_now(Receiver<T>& receiver) {
  // use_future turns the spawned coroutine into a std::future, and get() blocks this thread until
  // receive() yields a value or reports the channel closed.
  auto future = asio::co_spawn(pool(), receiver.receive(), asio::use_future);
  return future.get();
}

TEST(Channel, DropsWhenFullAndKeepsTheFirstMessage) {
  // With capacity 1 the second try_send is refused and its value dropped, so 1 comes out and not
  // 2. That receive frees the slot again, so 3 is accepted.
  auto [sender, receiver] = make_channel<int>(1);
  EXPECT_TRUE(sender.try_send(1));
  EXPECT_FALSE(sender.try_send(2));
  EXPECT_EQ(receive_now(receiver), 1);
  EXPECT_TRUE(sender.try_send(3));
  EXPECT_EQ(receive_now(receiver), 3);
}

TEST(Channel, ClosedOnceTheLastSenderIsGoneButBufferedMessagesComeFirst) {
  auto channel = make_channel<std::string>(1);
  {
    auto copy = channel.sender;
    // The copy and the moved-to sender both count, while the moved-from channel.sender no longer
    // does. The buffered "done" is still delivered first, and only then does the channel report
    // closed.
    auto moved = std::move(channel.sender);
    EXPECT_TRUE(copy.try_send("done"));
  }
  EXPECT_EQ(receive_now(channel.receiver), "done");
  EXPECT_EQ(receive_now(channel.receiver), std::nullopt);
}

TEST(Channel, WaitingReceiveWakesWhenTheLastSenderGoesOnAnotherThread) {
  auto channel = make_channel<int>(1);
  auto future = asio::co_spawn(pool(), channel.receiver.receive(), asio::use_future);
  // The receive is already waiting when the last sender is destroyed on another thread, and that
  // must wake it with nullopt.
  std::thread([s = std::move(channel.sender)] {}).join();
  EXPECT_EQ(future.get(), std::nullopt);
}

TEST(Channel, BlockingSendFromAPlainThreadReachesAWaitingTask) {
  auto channel = make_channel<int>(1);
  auto future = asio::co_spawn(pool(), channel.receiver.receive(), asio::use_future);
  // blocking_send runs on a plain thread outside pool(), and its value must still reach the
  // receive task already waiting there.
  std::thread([s = std::move(channel.sender)] { EXPECT_TRUE(s.blocking_send(7)); }).detach();
  EXPECT_EQ(future.get(), 7);
}

TEST(Channel, SendsAfterTheReceiverIsGoneAreDropped) {
  auto channel = make_channel<int>(1);
  auto sender = channel.sender;
  { auto gone = std::move(channel.receiver); }
  EXPECT_FALSE(sender.try_send(1));
  EXPECT_FALSE(sender.blocking_send(1));
}

TEST(Channel, AWeakSenderSendsButNeverKeepsTheChannelOpen) {
  auto channel = make_channel<int>(1);
  // A weak sender delivers while there is room, but it does not count toward keeping the channel
  // open. Once the only counted sender is gone, receive reports closed, and once the receiver is
  // gone the weak sender's sends fail as well.
  WeakSender<int> weak(channel.sender);
  EXPECT_TRUE(weak.try_send(4));
  EXPECT_FALSE(weak.try_send(5));  // full
  EXPECT_EQ(receive_now(channel.receiver), 4);
  { auto gone = std::move(channel.sender); }
  // No counted sender is left: closed, whatever the weak one could still send.
  EXPECT_EQ(receive_now(channel.receiver), std::nullopt);
  { auto gone = std::move(channel.receiver); }
  EXPECT_FALSE(weak.try_send(6));
}

}  // namespace
}  // namespace lumivane::runtime
