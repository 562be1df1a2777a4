#pragma once
// The answer to one page call: resolves the page's promise with a JSON value or
// rejects it with a text. Copies share one answer; only the first one counts.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace lumivane::shell {

class Reply {
 public:
  // `deliver(ok, body)`: ok with a JSON text, or not ok with the rejection text.
  using Deliver = std::function<void(bool ok, std::string body)>;

  explicit Reply(Deliver deliver) : state_(std::make_shared<State>(std::move(deliver))) {}

  void resolve(std::string json) const { answer(true, std::move(json)); }
  void reject(std::string text) const { answer(false, std::move(text)); }
  bool answered() const { return state_->answered.load(); }

 private:
  struct State {
    explicit State(Deliver d) : deliver(std::move(d)) {}
    Deliver deliver;
    std::atomic<bool> answered{false};
  };

  void answer(bool ok, std::string body) const {
    if (state_->answered.exchange(true)) return;
    auto deliver = std::move(state_->deliver);
    deliver(ok, std::move(body));
  }

  std::shared_ptr<State> state_;
};

}  // namespace lumivane::shell
