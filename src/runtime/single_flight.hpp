#pragma once
// One run of a piece of work at a time, shared by every task that asks for it
// while it runs: the first task runs it, and each task that asks meanwhile
// waits, holding no worker, and gets a copy of that run's result. A task that
// asks after a run has ended starts a new one.

#include <mutex>
#include <utility>
#include <vector>

#include "runtime/channel.hpp"
#include "runtime/runtime.hpp"

namespace lumivane::runtime {

template <class T>
class SingleFlight {
 public:
  // `work()` gives the Task<T> to run when no run is under way. `unanswered`
  // is the result of a waiting task should the run end without one (its task
  // destroyed mid-way).
  template <class Work>
  Task<T> run(Work work, T unanswered) {
    std::optional<Receiver<T>> joined;
    {
      std::lock_guard lock(mutex_);
      if (running_) {
        auto [sender, receiver] = make_channel<T>(1);
        waiting_.push_back(std::move(sender));
        joined.emplace(std::move(receiver));
      } else {
        running_ = true;
      }
    }
    if (joined) {
      auto result = co_await joined->receive();
      co_return result ? std::move(*result) : std::move(unanswered);
    }
    Finisher finisher{*this};
    T result = co_await work();
    finisher.answer(result);
    co_return result;
  }

 private:
  // Ends the run: its waiters get the result, or, should the run end without
  // one, their channels close.
  struct Finisher {
    SingleFlight& owner;
    bool answered = false;
    void answer(const T& result) {
      for (auto& sender : owner.take_waiting()) (void)sender.try_send(result);
      answered = true;
    }
    ~Finisher() {
      if (!answered) (void)owner.take_waiting();
    }
  };

  std::vector<Sender<T>> take_waiting() {
    std::lock_guard lock(mutex_);
    running_ = false;
    return std::exchange(waiting_, {});
  }

  std::mutex mutex_;
  bool running_ = false;
  std::vector<Sender<T>> waiting_;
};

}  // namespace lumivane::runtime
