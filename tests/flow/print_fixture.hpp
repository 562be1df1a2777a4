#pragma once
// Test helpers for the print command and its jobs: a scripted shell, a
// private temporary directory for the spool files, page calls whose answers
// are recorded, a print timer driven by hand, and the fake web view's print
// steps read on the main thread.

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/file_url.hpp"
#include "printing/print_html_command.hpp"
#include "printing/print_job.hpp"
#include "runtime/runtime.hpp"
#include "runtime/slots.hpp"
#include "support/answer.hpp"
#include "support/scripted_shell.hpp"
#include "support/test_environment.hpp"

namespace lumivane::print_testing {

namespace fs = std::filesystem;

using testing::Answer;
using testing::rejected;
using testing::resolved;

class RecordedAnswer {
 public:
  void set(bool ok, std::string body) {
    std::lock_guard lock(mutex_);
    ++count_;
    if (!answer_) answer_ = Answer{ok, std::move(body)};
  }
  std::optional<Answer> get() const {
    std::lock_guard lock(mutex_);
    return answer_;
  }
  int count() const {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Answer> answer_;
  int count_ = 0;
};

// The print flow's waits, driven by the test. Settling delays end at once
// unless the test holds them; limits never run out unless the test says so.
class ManualPrintTimer final : public printing::PrintTimer {
 public:
  void start_delay(std::uint64_t delay_ms,
                   runtime::Sender<printing::PrintDelaySignal> sender) override {
    std::lock_guard lock(mutex_);
    delays_.push_back(delay_ms);
    if (hold_delays_) {
      held_.push_back(std::move(sender));
    } else {
      (void)sender.try_send(printing::PrintDelaySignal{});
    }
  }
  std::function<void()> start_limit(std::chrono::milliseconds limit,
                                    std::function<void()> expired) override {
    std::lock_guard lock(mutex_);
    limits_.emplace_back(limit, std::move(expired));
    return [] {};
  }

  // From now on delays wait for end_delays().
  void hold_delays() {
    std::lock_guard lock(mutex_);
    hold_delays_ = true;
  }
  // Ends every held delay, as its time had come.
  void end_delays() {
    std::vector<runtime::Sender<printing::PrintDelaySignal>> held;
    {
      std::lock_guard lock(mutex_);
      held.swap(held_);
    }
    for (auto& sender : held) (void)sender.try_send(printing::PrintDelaySignal{});
  }
  // Lets go of held delays without a signal (their jobs go on all the same).
  void drop_delays() {
    std::vector<runtime::Sender<printing::PrintDelaySignal>> held;
    std::lock_guard lock(mutex_);
    held.swap(held_);
  }
  // The delays asked for so far, in milliseconds.
  std::vector<std::uint64_t> delays() const {
    std::lock_guard lock(mutex_);
    return delays_;
  }
  // The limits started so far.
  std::vector<std::chrono::milliseconds> limits() const {
    std::lock_guard lock(mutex_);
    std::vector<std::chrono::milliseconds> all;
    for (const auto& [limit, expired] : limits_) all.push_back(limit);
    return all;
  }
  // Runs out every limit of that length started so far (each once).
  void run_out(std::chrono::milliseconds limit) {
    std::vector<std::function<void()>> due;
    {
      std::lock_guard lock(mutex_);
      for (auto& [length, expired] : limits_) {
        if (length == limit && expired) due.push_back(std::exchange(expired, nullptr));
      }
    }
    for (auto& expired : due) expired();
  }

 private:
  mutable std::mutex mutex_;
  bool hold_delays_ = false;
  std::vector<std::uint64_t> delays_;
  std::vector<runtime::Sender<printing::PrintDelaySignal>> held_;
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> limits_;
};

// Limits of distinct lengths, so that a test can run out one of them.
inline constexpr os::PrintLimits kTestLimits{std::chrono::milliseconds(61000),
                                             std::chrono::milliseconds(301000),
                                             std::chrono::milliseconds(21000)};

// A clock that always reads `ms` milliseconds after 1970.
inline printing::PrintClock fixed_clock(std::int64_t ms) {
  return [ms] { return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms)); };
}

inline std::string label_at(std::int64_t ms) {
  return "print-" + std::to_string(ms);
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrintFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = testing::make_temp_folder("lumivane-print-flow");
    ASSERT_FALSE(temp_.empty());
    temp_dir_.emplace(testing::kTempDirVariable, temp_.string());
    shell_ = testing::ScriptedShell::create();
  }

  void TearDown() override {
    timer_->drop_delays();
    // Every job, call and window handle lets go of the shell once it is done:
    // wait for that, so no task outlives the test.
    EXPECT_TRUE(shell_->wait_until([&] { return shell_.use_count() == 1; }))
        << "something still holds the shell";
    shell_.reset();
    temp_dir_.reset();
    std::error_code ignored;
    fs::remove_all(temp_, ignored);
  }

  // Starts a print_html call as the dispatcher does, with `args` and a clock,
  // the test's timer, limits and window slots.
  std::shared_ptr<RecordedAnswer> call(shell::CallArgs args, printing::PrintClock clock) {
    auto answer = std::make_shared<RecordedAnswer>();
    shell::PageCall page_call{
        "print_html", std::move(args), shell::Window(shell_, "main"),
        shell::Reply([answer](bool ok, std::string body) { answer->set(ok, std::move(body)); }),
        std::nullopt};
    runtime::spawn_detached(printing::print_html(
        std::move(page_call), printing::PrintSetup{std::move(clock), timer_, kTestLimits, slots_}));
    return answer;
  }

  static nlohmann::json args(std::string html, std::string printer, bool a4) {
    return {{"html", std::move(html)}, {"printer", std::move(printer)}, {"a4", a4}};
  }

  Answer wait_answer(const std::shared_ptr<RecordedAnswer>& answer) {
    EXPECT_TRUE(shell_->wait_until([&] { return answer->get().has_value(); })) << "no answer";
    return answer->get().value_or(Answer{false, "<no answer>"});
  }

  // Waits until the window exists on the main thread with its web view.
  void wait_window(const std::string& label) {
    ASSERT_TRUE(shell_->wait_until([&] { return shell_->webview(label) != nullptr; }))
        << "no window " << label;
  }

  // Waits until every window built so far is gone, web view and record: the
  // command asks for its window's destruction right before it answers.
  bool windows_gone() {
    return shell_->wait_until([&] {
      if (!shell_->live_windows().empty()) return false;
      for (const auto& options : shell_->built_windows()) {
        if (shell_->get_window(options.label)) return false;
      }
      return true;
    });
  }

  // The fake web view's recorded steps, read on the main thread.
  std::vector<std::string> steps(const std::string& label) {
    std::vector<std::string> calls;
    shell_->on_main_and_wait([&] {
      if (auto* view = shell_->webview(label)) calls = view->calls;
    });
    return calls;
  }

  int prints(const std::string& label) {
    auto calls = steps(label);
    return static_cast<int>(std::count(calls.begin(), calls.end(), "print"));
  }

  void wait_prints(const std::string& label, int count) {
    ASSERT_TRUE(shell_->wait_until([&] { return prints(label) >= count; }))
        << label << " never reached print " << count;
  }

  // Takes the pending print's completion out of the window's web view.
  shell::PrintSteps::PrintCompleted take_completion(const std::string& label) {
    shell::PrintSteps::PrintCompleted completed;
    shell_->on_main_and_wait([&] {
      if (auto* view = shell_->webview(label)) completed = std::move(view->completed);
    });
    return completed;
  }

  // Runs `task` with the window's web view on the main thread.
  void with_webview(const std::string& label,
                    const std::function<void(testing::FakeWebView&)>& task) {
    shell_->on_main_and_wait([&] {
      if (auto* view = shell_->webview(label)) task(*view);
    });
  }

  // Finishes the page load, waits for the print and completes it.
  void print_and_complete(const std::string& label, shell::HResult error,
                          shell::PrintStatus status) {
    shell_->fire_page_load(label, shell::PageLoadEvent::kFinished);
    wait_prints(label, 1);
    auto completed = take_completion(label);
    ASSERT_TRUE(completed);
    shell_->on_main_and_wait([&] { completed(error, status); });
  }

  std::vector<fs::path> spool_files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(temp_)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  // The spool file a window's address names, by the file URL this system
  // gives each spool file (Windows: drive letter and "/" separators); empty
  // when none matches.
  fs::path spool_file_at(const std::string& url) const {
    for (const auto& file : spool_files()) {
      auto own = os::file_url_from_path(file);
      if (own.ok() && *own == url) return file;
    }
    return {};
  }

  fs::path temp_;
  std::optional<testing::ScopedEnv> temp_dir_;
  std::shared_ptr<testing::ScriptedShell> shell_;
  std::shared_ptr<ManualPrintTimer> timer_ = std::make_shared<ManualPrintTimer>();
  // Enough for every test that does not check the bound itself.
  std::shared_ptr<runtime::Slots> slots_ = runtime::Slots::create(64);
};

}  // namespace lumivane::print_testing
