#pragma once
// A cheap, thread-safe handle to a window (and its one web view) by label.

#include <memory>
#include <string>

namespace lumivane::shell {

class Shell;

class Window {
 public:
  Window(std::shared_ptr<Shell> shell, std::string label)
      : shell_(std::move(shell)), label_(std::move(label)) {}

  const std::string& label() const { return label_; }
  // Hands `script` to the main thread for evaluation in the window's page and
  // returns at once; scripts run in the order they were handed over. A window
  // that is gone by then, or a failed evaluation, is ignored.
  void eval(std::string script) const;
  // Asks the main thread to destroy the window; returns at once.
  void destroy() const;
  const std::shared_ptr<Shell>& shell() const { return shell_; }

 private:
  std::shared_ptr<Shell> shell_;
  std::string label_;
};

}  // namespace lumivane::shell
