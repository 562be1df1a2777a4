#pragma once
// A window shell for flow tests: a "main thread" of its own that runs handed-over
// work in order, windows that are only records, web views whose print steps can
// fail on demand, and every call recorded. Tests fire page-load events, drop the
// event loop or fail window builds to drive exact event orders.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/shell.hpp"

namespace lumivane::testing {

class FakeWebView final : public shell::PrintSteps {
 public:
  shell::HResult query_print_interface() override { return step("query"); }
  shell::HResult create_print_settings() override { return step("create_settings"); }
  shell::HResult set_should_print_header_and_footer(bool on) override {
    return step("header_footer", on);
  }
  shell::HResult set_should_print_backgrounds(bool on) override { return step("backgrounds", on); }
  shell::HResult set_margin_top(double v) override { return step("margin_top", v); }
  shell::HResult set_margin_bottom(double v) override { return step("margin_bottom", v); }
  shell::HResult set_margin_left(double v) override { return step("margin_left", v); }
  shell::HResult set_margin_right(double v) override { return step("margin_right", v); }
  shell::HResult set_printer_name(const std::string& name) override {
    return step("printer=" + name, std::string("printer"));
  }
  shell::HResult print(std::chrono::milliseconds request_limit, PrintCompleted completed) override;

  // Steps as "name" or "name=value"; which step fails with which status.
  std::vector<std::string> calls;
  std::map<std::string, shell::HResult> failures;
  // The pending print's completion and request limit, if a print was started.
  PrintCompleted completed;
  std::chrono::milliseconds request_limit{0};

 private:
  shell::HResult step(const std::string& name, std::string key = {});
  shell::HResult step(const std::string& name, bool value) {
    return step(name + "=" + (value ? "true" : "false"), name);
  }
  shell::HResult step(const std::string& name, double value) {
    return step(name + "=" + std::to_string(value), name);
  }
};

class ScriptedShell final : public shell::Shell {
 public:
  // `parts` as the application builder records them (command handler,
  // services, setup step); the built-in application context.
  explicit ScriptedShell(shell::ShellParts parts = {});
  ~ScriptedShell() override;

  static std::shared_ptr<ScriptedShell> create(shell::ShellParts parts = {});
  shell::AppHandle handle() { return shell::AppHandle(shared_from_this()); }

  // Runs `task` on the main thread and waits until it has run.
  void on_main_and_wait(std::function<void()> task);
  // Fires a page-load event of a window on the main thread and waits for it.
  void fire_page_load(const std::string& label, shell::PageLoadEvent event,
                      const std::string& address = "file:///spool.html");
  // The backend's events, raised by the tests themselves (on the main thread)
  // as a real backend would.
  using shell::Shell::on_committed;
  using shell::Shell::on_navigation;
  using shell::Shell::on_page_load;
  using shell::Shell::on_page_message;
  using shell::Shell::on_page_message_text;
  using shell::Shell::on_ready;
  using shell::Shell::on_window_gone;
  // From now on the event loop takes no more work.
  void drop_event_loop() { stop_accepting_work(); }
  // The next window build fails with `text`.
  void fail_next_window_build(std::string text);

  // Waits (bounded, so a fault fails the test instead of hanging it) until
  // `ready` holds.
  bool wait_until(const std::function<bool()>& ready,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));

  // Recorded, under the recorder's lock.
  std::vector<std::pair<std::string, std::string>> evals() const;
  std::vector<shell::WindowOptions> built_windows() const;
  std::vector<std::string> destroyed_windows() const;
  std::vector<std::string> live_windows() const;
  FakeWebView* webview(const std::string& label);
  // How often the shell asked its event loop to end (main thread only).
  int loop_quits() const { return loop_quits_; }

 protected:
  Result<void> create_window_impl(const shell::WindowOptions& options) override;
  void destroy_window_impl(const std::string& label) override;
  void eval_impl(const std::string& label, const std::string& script) override;
  shell::PrintSteps* print_steps_impl(const std::string& label) override;
  bool post_to_main_impl(std::function<void()> task) override;
  [[noreturn]] void run_loop_impl() override;
  void quit_loop_impl() override { ++loop_quits_; }
  [[noreturn]] void restart_impl() override;

 private:
  void loop();
  void changed();

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::string fail_next_;
  std::vector<std::pair<std::string, std::string>> evals_;
  std::vector<shell::WindowOptions> built_;
  std::vector<std::string> destroyed_;
  std::map<std::string, std::unique_ptr<FakeWebView>> webviews_;
  std::thread thread_;
  int loop_quits_ = 0;
};

}  // namespace lumivane::testing
