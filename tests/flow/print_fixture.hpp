#pragma once
// Test helpers for the print command and its jobs: a scripted shell, a
// private temporary directory for the spool files, page calls whose answers
// are recorded, and the fake web view's print steps read on the main thread.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "printing/print_html_command.hpp"
#include "runtime/runtime.hpp"
#include "support/scripted_shell.hpp"

namespace lumivane::print_testing {

namespace fs = std::filesystem;

// The answer a page would receive: resolved (true) with a JSON text, or
// rejected (false) with a text.
struct Answer {
  bool ok = false;
  std::string body;

  bool operator==(const Answer&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Answer& answer) {
  return out << (answer.ok ? "resolved " : "rejected ") << answer.body;
}

inline Answer resolved(std::string body) {
  return {true, std::move(body)};
}
inline Answer rejected(std::string body) {
  return {false, std::move(body)};
}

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
    std::string pattern = (fs::temp_directory_path() / "lumivane-print-flow-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    temp_ = pattern;
    if (const char* old = std::getenv("TMPDIR")) old_tmpdir_ = old;
    ::setenv("TMPDIR", temp_.c_str(), 1);
    shell_ = testing::ScriptedShell::create();
  }

  void TearDown() override {
    // Every job, call and window handle lets go of the shell once it is done:
    // wait for that, so no task outlives the test.
    EXPECT_TRUE(shell_->wait_until([&] { return shell_.use_count() == 1; }))
        << "something still holds the shell";
    shell_.reset();
    if (old_tmpdir_) {
      ::setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    std::error_code ignored;
    fs::remove_all(temp_, ignored);
  }

  // Starts a print_html call as the dispatcher does, with `args` and a clock.
  std::shared_ptr<RecordedAnswer> call(shell::CallArgs args, printing::PrintClock clock) {
    auto answer = std::make_shared<RecordedAnswer>();
    shell::PageCall page_call{
        "print_html", std::move(args), shell::Window(shell_, "main"),
        shell::Reply([answer](bool ok, std::string body) { answer->set(ok, std::move(body)); }),
        std::nullopt};
    runtime::spawn_detached(printing::print_html(std::move(page_call), std::move(clock)));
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
  shell::NativeWebView::PrintCompleted take_completion(const std::string& label) {
    shell::NativeWebView::PrintCompleted completed;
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

  fs::path temp_;
  std::optional<std::string> old_tmpdir_;
  std::shared_ptr<testing::ScriptedShell> shell_;
};

}  // namespace lumivane::print_testing
