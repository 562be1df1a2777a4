#include "runtime/slots.hpp"

#include <optional>
#include <utility>

namespace lumivane::runtime {

std::shared_ptr<Slots> Slots::create(std::size_t count) {
  return std::shared_ptr<Slots>(new Slots(count));
}

Task<std::shared_ptr<const Slots::Slot>> Slots::take() {
  auto self = shared_from_this();
  std::optional<Receiver<Handover>> turn;
  {
    std::lock_guard lock(mutex_);
    if (free_ > 0 && waiting_.empty()) {
      --free_;
    } else {
      auto [sender, receiver] = make_channel<Handover>(1);
      waiting_.push_back(std::move(sender));
      turn.emplace(std::move(receiver));
    }
  }
  // A slot given back is handed straight to the first waiting task.
  if (turn) (void)co_await turn->receive();
  co_return std::make_shared<const Slot>(std::move(self));
}

std::size_t Slots::free_count() const {
  std::lock_guard lock(mutex_);
  return free_;
}

std::size_t Slots::waiting_count() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

void Slots::give_back() {
  std::unique_lock lock(mutex_);
  while (!waiting_.empty()) {
    Sender<Handover> next = std::move(waiting_.front());
    waiting_.pop_front();
    // A waiter that is gone takes nothing; the slot goes on to the next.
    if (next.try_send(Handover{})) return;
  }
  ++free_;
}

}  // namespace lumivane::runtime
