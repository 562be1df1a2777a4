#include "runtime/slots.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace lumivane::runtime {
namespace {

using SlotPtr = std::shared_ptr<const Slots::Slot>;

std::future<SlotPtr> take(const std::shared_ptr<Slots>& slots) {
  return asio::co_spawn(pool(), slots->take(), asio::use_future);
}

bool ready(std::future<SlotPtr>& future) {
  return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
}

TEST(Slots, FreeSlotsAreTakenAtOnceAndTheRestWaitInTheOrderTheyAsked) {
  auto slots = Slots::create(2);
  SlotPtr first = take(slots).get();
  SlotPtr second = take(slots).get();
  EXPECT_EQ(slots->free_count(), 0u);

  std::vector<std::future<SlotPtr>> waiting;
  for (std::size_t i = 0; i < 3; ++i) {
    waiting.push_back(take(slots));
    // Each asks before the next.
    while (slots->waiting_count() != i + 1)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto& w : waiting) EXPECT_FALSE(ready(w));

  // A slot given back goes to the first waiting task, and to none other.
  first.reset();
  SlotPtr third = waiting[0].get();
  EXPECT_FALSE(ready(waiting[1]));
  EXPECT_FALSE(ready(waiting[2]));
  second.reset();
  SlotPtr fourth = waiting[1].get();
  EXPECT_FALSE(ready(waiting[2]));
  // A slot is given back when its last copy goes.
  SlotPtr copy = third;
  third.reset();
  EXPECT_FALSE(ready(waiting[2]));
  copy.reset();
  SlotPtr fifth = waiting[2].get();

  fourth.reset();
  fifth.reset();
  EXPECT_EQ(slots->free_count(), 2u);
  EXPECT_EQ(slots->waiting_count(), 0u);
}

}  // namespace
}  // namespace lumivane::runtime
