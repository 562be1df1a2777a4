// How long a print_html call takes to reach the print service: from the
// call's start to the moment its print is submitted (the web view's print
// step), against the 900 ms settling delay the print job waits on purpose.
//
// The command runs on the real runtime with a minimal window shell whose
// windows finish loading at once and whose print service submits at once, so
// the figure is the program's own overhead on top of the delay. Reports
// figures only; never fails on a time.
//
//   print_latency [runs]   (default 10)

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/app_context.hpp"
#include "config/embedded_file_table.hpp"
#include "printing/print_html_command.hpp"
#include "printing/print_job.hpp"
#include "runtime/runtime.hpp"
#include "shell/shell.hpp"

namespace {

using namespace lumivane;
using Clock = std::chrono::steady_clock;

// Submits every print at once and reports success on the main thread.
class InstantPrintView final : public shell::PrintSteps {
 public:
  using Submitted = std::function<void(Clock::time_point, PrintCompleted)>;
  explicit InstantPrintView(Submitted submitted) : submitted_(std::move(submitted)) {}

  shell::HResult query_print_interface() override { return {}; }
  shell::HResult create_print_settings() override { return {}; }
  shell::HResult set_should_print_header_and_footer(bool) override { return {}; }
  shell::HResult set_should_print_backgrounds(bool) override { return {}; }
  shell::HResult set_margin_top(double) override { return {}; }
  shell::HResult set_margin_bottom(double) override { return {}; }
  shell::HResult set_margin_left(double) override { return {}; }
  shell::HResult set_margin_right(double) override { return {}; }
  shell::HResult set_printer_name(const std::string&) override { return {}; }
  shell::HResult print(std::chrono::milliseconds, PrintCompleted completed) override {
    submitted_(Clock::now(), std::move(completed));
    return {};
  }

 private:
  Submitted submitted_;
};

// A main thread with a queue; windows load instantly.
class BenchShell final : public shell::Shell {
 public:
  BenchShell()
      : shell::Shell(shell::ShellParts{},
                     config::build_app_context(config::embedded_start_page_files())) {}
  ~BenchShell() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void start() {
    thread_ = std::thread([this] { loop(); });
    set_main_thread(thread_.get_id());
  }

  // Set by the benchmark before each call.
  std::promise<Clock::time_point> submitted;

 protected:
  Result<void> create_window_impl(const shell::WindowOptions& options) override {
    views_[options.label] =
        std::make_unique<InstantPrintView>([this](Clock::time_point at, auto completed) {
          submitted.set_value(at);
          // The print ends after the call that started it has returned.
          post_to_main_impl([completed = std::move(completed)] {
            completed(shell::HResult{}, shell::PrintStatus::kSucceeded);
          });
        });
    const std::string label = options.label;
    const std::string url = options.address.value;
    post_to_main_impl([this, label, url] {
      on_page_load(label, url, shell::PageLoadEvent::kStarted);
      on_page_load(label, url, shell::PageLoadEvent::kFinished);
    });
    return success();
  }
  void destroy_window_impl(const std::string& label) override {
    views_.erase(label);
    on_window_gone(label);
  }
  void eval_impl(const std::string&, const std::string&) override {}
  shell::PrintSteps* print_steps_impl(const std::string& label) override {
    auto found = views_.find(label);
    return found == views_.end() ? nullptr : found->second.get();
  }
  bool post_to_main_impl(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return false;
      queue_.push_back(std::move(task));
    }
    cv_.notify_all();
    return true;
  }
  [[noreturn]] void run_loop_impl() override { std::abort(); }
  void quit_loop_impl() override {}
  [[noreturn]] void restart_impl() override { std::abort(); }

 private:
  void loop() {
    while (true) {
      std::function<void()> task;
      {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::map<std::string, std::unique_ptr<InstantPrintView>> views_;  // main thread only
  std::thread thread_;
};

double ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  auto shell = std::make_shared<BenchShell>();
  shell->start();

  std::vector<double> to_submit, to_answer;
  for (int i = 0; i < runs; ++i) {
    shell->submitted = std::promise<Clock::time_point>();
    auto submitted = shell->submitted.get_future();
    std::promise<std::string> answered;
    auto answer = answered.get_future();
    shell::PageCall call{
        "print_html", nlohmann::json{{"html", "<p>benchmark</p>"}, {"printer", ""}, {"a4", false}},
        shell::Window(shell, "main"), shell::Reply([&answered](bool ok, std::string body) {
          answered.set_value((ok ? "" : "error: ") + body);
        }),
        std::nullopt};
    const auto start = Clock::now();
    runtime::spawn_detached(printing::print_html(std::move(call)));
    const auto at = submitted.get();
    const std::string body = answer.get();
    const auto end = Clock::now();
    if (body != "null") {
      std::fprintf(stderr, "print_latency: the call answered %s\n", body.c_str());
      return 1;
    }
    to_submit.push_back(ms(at - start));
    to_answer.push_back(ms(end - start));
    // Distinct window labels: the next call starts in a later millisecond.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  const double delay = static_cast<double>(printing::PRINT_DELAY_MS);
  const double submit = median(to_submit);
  std::printf("print_html call -> print submitted (median of %d): %.1f ms (min %.1f, max %.1f)\n",
              runs, submit, *std::min_element(to_submit.begin(), to_submit.end()),
              *std::max_element(to_submit.begin(), to_submit.end()));
  std::printf("prescribed settling delay: %.0f ms\n", delay);
  std::printf("ratio measured / prescribed: %.4f (overhead %.2f ms)\n", submit / delay,
              submit - delay);
  std::printf("print_html call -> answer (median): %.1f ms\n", median(to_answer));
  return 0;
}
