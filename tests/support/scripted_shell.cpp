/*
 * Implements the test shell's backend. A single worker thread plays the main thread, taking tasks
 * from a queue under mutex_ and running them in order, while the *_impl overrides record windows,
 * evals and destroys instead of showing anything. One condition variable serves both the worker
 * waiting for work and tests waiting in wait_until, and every recorded change and every finished
 * task notifies it. Start the shell through create, since loop needs weak_from_this and the
 * worker's id must be registered as the main thread.
 */
#include "support/scripted_shell.hpp"

#include <cstdlib>
#include <future>

#include "config/app_context.hpp"

namespace lumivane::testing {

shell::HResult FakeWebView::step(const std::string& name, std::string key) {
  calls.push_back(name);
  // A step given a key is looked up by the key alone, so a failure under "margin_top" fails that
  // step whatever value it carried; steps without a key are looked up by their full name.
  auto found = failures.find(key.empty() ? name : key);
  if (found != failures.end()) return found->second;
  return shell::HResult{shell::kSOk, {}};
}

shell::HResult FakeWebView::print(std::chrono::milliseconds limit, PrintCompleted done) {
  auto status = step("print");
  // A failed print stores neither completion nor limit, so completed stays empty and a test can
  // tell that no print is pending.
  if (status.failed()) return status;
  completed = std::move(done);
  request_limit = limit;
  return status;
}

ScriptedShell::ScriptedShell(shell::ShellParts parts)
    : shell::Shell(std::move(parts),
                   config::build_app_context(config::embedded_start_page_files())) {}

std::shared_ptr<ScriptedShell> ScriptedShell::create(shell::ShellParts parts) {
  auto shell = std::make_shared<ScriptedShell>(std::move(parts));
  // The thread starts only after make_shared has returned, so weak_from_this in loop already sees
  // the owner; it captures a raw pointer so the thread itself holds no reference.
  shell->thread_ = std::thread([raw = shell.get()] { raw->loop(); });
  shell->set_main_thread(shell->thread_.get_id());
  return shell;
}

ScriptedShell::~ScriptedShell() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) {
    // The last reference can be dropped on the worker itself (see loop); joining from there would
    // wait on itself, so the thread is detached instead.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      thread_.join();
    }
  }
}

void ScriptedShell::loop() {
  const std::weak_ptr<shell::Shell> weak = weak_from_this();
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      // The queue can be empty here only when stopping_ is set, so tasks already queued still run
      // before the loop ends.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    // A task may hold the last reference to this shell: keep the shell alive
    // while the task runs and goes, and if this loop then holds the last
    // reference, let the shell go here and touch nothing of it afterwards.
    auto self = weak.lock();
    task();
    // The task is destroyed before the use count is read, so references it captured are already
    // released when self is checked.
    task = nullptr;
    changed();
    // A count of one means only self keeps the shell; resetting runs the destructor on this
    // thread, which detaches, and the loop returns without touching any member.
    if (self && self.use_count() == 1) {
      self.reset();
      return;
    }
  }
}

void ScriptedShell::changed() {
  std::lock_guard lock(mutex_);
  cv_.notify_all();
}

bool ScriptedShell::post_to_main_impl(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    // Once the destructor has begun, work is refused and the caller gets false.
    if (stopping_) return false;
    queue_.push_back(std::move(task));
  }
  cv_.notify_all();
  return true;
}

void ScriptedShell::on_main_and_wait(std::function<void()> task) {
  std::promise<void> done;
  auto future = done.get_future();
  // The lambda captures task and done by reference, which holds only because this call waits for
  // it to finish; when posting fails nothing waits and the lambda is dropped unrun.
  bool posted = post_to_main_impl([&] {
    task();
    done.set_value();
  });
  if (posted) future.wait();
}

void ScriptedShell::fire_page_load(const std::string& label, shell::PageLoadEvent event,
                                   const std::string& address) {
  on_main_and_wait([&] { on_page_load(label, address, event); });
}

void ScriptedShell::fail_next_window_build(std::string text) {
  std::lock_guard lock(mutex_);
  fail_next_ = std::move(text);
}

bool ScriptedShell::wait_until(const std::function<bool()>& ready,
                               std::chrono::milliseconds limit) {
  // Replies and channel sends happen on runtime workers, which this shell does
  // not see: look again on every change it sees, and at least every 10 ms.
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, std::chrono::milliseconds(10));
  }
  return true;
}

Result<void> ScriptedShell::create_window_impl(const shell::WindowOptions& options) {
  std::lock_guard lock(mutex_);
  // std::exchange empties fail_next_ as it reads it, so each call to fail_next_window_build fails
  // exactly one build.
  if (!fail_next_.empty()) return make_error(std::exchange(fail_next_, {}));
  built_.push_back(options);
  // The recorded copy keeps no handlers: they belong to the window alone.
  built_.back().page_load_handler = nullptr;
  built_.back().navigation_filter = nullptr;
  // Building a label again replaces its earlier web view, discarding that view's recorded calls
  // and failures.
  webviews_[options.label] = std::make_unique<FakeWebView>();
  cv_.notify_all();
  return success();
}

void ScriptedShell::destroy_window_impl(const std::string& label) {
  {
    std::lock_guard lock(mutex_);
    destroyed_.push_back(label);
    webviews_.erase(label);
    cv_.notify_all();
  }
  // on_window_gone runs after the lock is released, so the handler runs without mutex_ held.
  on_window_gone(label);
}

void ScriptedShell::eval_impl(const std::string& label, const std::string& script) {
  std::lock_guard lock(mutex_);
  evals_.emplace_back(label, script);
  cv_.notify_all();
}

shell::PrintSteps* ScriptedShell::print_steps_impl(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto found = webviews_.find(label);
  return found == webviews_.end() ? nullptr : found->second.get();
}

FakeWebView* ScriptedShell::webview(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto found = webviews_.find(label);
  return found == webviews_.end() ? nullptr : found->second.get();
}

// Tests raise events themselves, so running the real event loop or restarting aborts the test at
// once.
void ScriptedShell::run_loop_impl() {
  std::abort();
}
void ScriptedShell::restart_impl() {
  std::abort();
}

std::vector<std::pair<std::string, std::string>> ScriptedShell::evals() const {
  std::lock_guard lock(mutex_);
  return evals_;
}

std::vector<shell::WindowOptions> ScriptedShell::built_windows() const {
  std::lock_guard lock(mutex_);
  return built_;
}

std::vector<std::string> ScriptedShell::destroyed_windows() const {
  std::lock_guard lock(mutex_);
  return destroyed_;
}

std::vector<std::string> ScriptedShell::live_windows() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> labels;
  for (const auto& [label, view] : webviews_) labels.push_back(label);
  return labels;
}

}  // namespace lumivane::testing
