#pragma once
// A fixed number of slots shared by tasks: a task takes one before it starts
// what is bounded and holds it until that is over. A task that finds none free
// waits, without holding a worker, and slots go to waiting tasks in the order
// they asked.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "runtime/channel.hpp"
#include "runtime/runtime.hpp"

namespace lumivane::runtime {

class Slots : public std::enable_shared_from_this<Slots> {
 public:
  // A slot taken; given back when the last copy of it is gone.
  class Slot {
   public:
    explicit Slot(std::shared_ptr<Slots> owner) : owner_(std::move(owner)) {}
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() { owner_->give_back(); }

   private:
    std::shared_ptr<Slots> owner_;
  };

  static std::shared_ptr<Slots> create(std::size_t count);

  // A free slot, at once or once the tasks that asked earlier have theirs.
  Task<std::shared_ptr<const Slot>> take();

  // Slots not taken now, and tasks waiting for one.
  std::size_t free_count() const;
  std::size_t waiting_count() const;

 private:
  struct Handover {};

  explicit Slots(std::size_t count) : free_(count) {}
  void give_back();

  mutable std::mutex mutex_;
  std::size_t free_;
  std::deque<Sender<Handover>> waiting_;
};

}  // namespace lumivane::runtime
