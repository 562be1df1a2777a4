#include "runtime/slots.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <functional>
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

// Every wait of these tests ends by this limit, so that a fault fails a test
// rather than hanging it.
constexpr std::chrono::seconds kLimit{20};

// The slot the take got; none, and a failure, when it did not come in time.
SlotPtr got(std::future<SlotPtr>& future) {
  if (future.wait_for(kLimit) != std::future_status::ready) {
    ADD_FAILURE() << "no slot within " << kLimit.count() << " s";
    return nullptr;
  }
  return future.get();
}
SlotPtr got(std::future<SlotPtr>&& future) {
  return got(future);
}

// Polls until `holds` is true; false when it is not by the limit.
bool eventually(const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(Slots, FreeSlotsAreTakenAtOnceAndTheRestWaitInTheOrderTheyAsked) {
  auto slots = Slots::create(2);
  SlotPtr first = got(take(slots));
  SlotPtr second = got(take(slots));
  EXPECT_EQ(slots->free_count(), 0u);

  std::vector<std::future<SlotPtr>> waiting;
  for (std::size_t i = 0; i < 3; ++i) {
    waiting.push_back(take(slots));
    // Each asks before the next.
    ASSERT_TRUE(eventually([&] { return slots->waiting_count() == i + 1; }))
        << "take " << i << " never waited";
  }
  for (auto& w : waiting) EXPECT_FALSE(ready(w));

  // A slot given back goes to the first waiting task, and to none other.
  first.reset();
  SlotPtr third = got(waiting[0]);
  EXPECT_FALSE(ready(waiting[1]));
  EXPECT_FALSE(ready(waiting[2]));
  second.reset();
  SlotPtr fourth = got(waiting[1]);
  EXPECT_FALSE(ready(waiting[2]));
  // A slot is given back when its last copy goes.
  SlotPtr copy = third;
  third.reset();
  EXPECT_FALSE(ready(waiting[2]));
  copy.reset();
  SlotPtr fifth = got(waiting[2]);

  fourth.reset();
  fifth.reset();
  EXPECT_EQ(slots->free_count(), 2u);
  EXPECT_EQ(slots->waiting_count(), 0u);
}

}  // namespace
}  // namespace lumivane::runtime
