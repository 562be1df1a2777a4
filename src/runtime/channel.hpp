#pragma once
// Bounded channels between tasks, the main thread and plain threads.
//
// A channel has one Receiver and any number of Sender copies; the copies are
// counted, and once the last one is gone and nothing is buffered the receiver
// sees the channel closed (receive() yields nullopt). try_send never waits: a
// message that finds the channel full, or the receiver gone, is dropped.
// blocking_send waits for room and is meant for plain threads only. A
// WeakSender sends like a Sender but is not counted: it never keeps the
// channel open.

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "runtime/runtime.hpp"

namespace lumivane::runtime {

namespace detail {

template <class T>
struct PendingReceive {
  virtual ~PendingReceive() = default;
  virtual void complete(std::optional<T> value) = 0;
};

template <class T, class Handler>
struct PendingReceiveFor final : PendingReceive<T> {
  explicit PendingReceiveFor(Handler h) : handler(std::move(h)) {}
  void complete(std::optional<T> value) override {
    auto executor = asio::get_associated_executor(handler, pool().get_executor());
    asio::post(executor, [h = std::move(handler), v = std::move(value)]() mutable {
      std::move(h)(std::move(v));
    });
  }
  Handler handler;
};

template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t cap) : capacity(cap) {}

  std::mutex mutex;
  std::condition_variable room;
  std::deque<T> buffer;
  std::size_t capacity;
  std::size_t senders = 0;
  bool receiver_alive = true;
  std::unique_ptr<PendingReceive<T>> waiting;

  // Called with the lock held; hands a buffered message, or the closing, to a
  // waiting receive.
  std::unique_ptr<PendingReceive<T>> take_ready_waiter(std::optional<T>& out) {
    if (!waiting) return nullptr;
    if (!buffer.empty()) {
      out = std::move(buffer.front());
      buffer.pop_front();
      room.notify_one();
      return std::move(waiting);
    }
    if (senders == 0) return std::move(waiting);
    return nullptr;
  }

  bool push_locked(T&& value, std::unique_lock<std::mutex>& lock) {
    buffer.push_back(std::move(value));
    std::optional<T> out;
    auto waiter = take_ready_waiter(out);
    lock.unlock();
    if (waiter) waiter->complete(std::move(out));
    return true;
  }
};

}  // namespace detail

template <class T>
class WeakSender;

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  Sender(const Sender& other) : Sender(other.state_) {}
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { release(); }

  // Never waits. False when the message was dropped (full, or receiver gone).
  bool try_send(T value) const {
    std::unique_lock lock(state_->mutex);
    if (!state_->receiver_alive || state_->buffer.size() >= state_->capacity) return false;
    return state_->push_locked(std::move(value), lock);
  }

  // Waits for room; for plain threads, never for the main thread or a task.
  // False when the receiver is gone.
  bool blocking_send(T value) const {
    std::unique_lock lock(state_->mutex);
    state_->room.wait(
        lock, [&] { return !state_->receiver_alive || state_->buffer.size() < state_->capacity; });
    if (!state_->receiver_alive) return false;
    return state_->push_locked(std::move(value), lock);
  }

 private:
  void release() {
    if (!state_) return;
    std::unique_ptr<detail::PendingReceive<T>> waiter;
    std::optional<T> out;
    {
      std::lock_guard lock(state_->mutex);
      if (--state_->senders == 0) waiter = state_->take_ready_waiter(out);
    }
    if (waiter) waiter->complete(std::move(out));
    state_.reset();
  }

  friend class WeakSender<T>;
  std::shared_ptr<detail::ChannelState<T>> state_;
};

// A sender that does not count: the receiver sees the channel closed once the
// counted senders are gone, whatever weak ones remain. Its sends never wait.
template <class T>
class WeakSender {
 public:
  explicit WeakSender(const Sender<T>& sender) : state_(sender.state_) {}

  // False when the message was dropped (full, or receiver gone).
  bool try_send(T value) const {
    auto state = state_.lock();
    if (!state) return false;
    std::unique_lock lock(state->mutex);
    if (!state->receiver_alive || state->buffer.size() >= state->capacity) return false;
    return state->push_locked(std::move(value), lock);
  }

 private:
  std::weak_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_alive = false;
    state_->buffer.clear();
    state_->room.notify_all();
  }

  // The next message, or nullopt once every sender is gone and nothing is
  // buffered. One receive at a time.
  Task<std::optional<T>> receive() {
    return asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<T>)>(
        [state = state_](auto handler) {
          using Handler = decltype(handler);
          std::unique_ptr<detail::PendingReceive<T>> waiter;
          std::optional<T> out;
          {
            std::lock_guard lock(state->mutex);
            state->waiting =
                std::make_unique<detail::PendingReceiveFor<T, Handler>>(std::move(handler));
            waiter = state->take_ready_waiter(out);
          }
          if (waiter) waiter->complete(std::move(out));
        },
        asio::use_awaitable);
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
struct Channel {
  Sender<T> sender;
  Receiver<T> receiver;
};

template <class T>
Channel<T> make_channel(std::size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>(capacity);
  return Channel<T>{Sender<T>(state), Receiver<T>(state)};
}

}  // namespace lumivane::runtime
