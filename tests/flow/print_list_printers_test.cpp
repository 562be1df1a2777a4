// The list_printers command answers its page call with the printer list's
// JSON text, and waits for a print service that does not answer on threads of
// its own, within its limit.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "os/print_limits.hpp"
#include "printing/list_printers_command.hpp"
#include "runtime/runtime.hpp"
#include "support/silent_server.hpp"

namespace lumivane::printing {
namespace {

TEST(PrintListPrinters, WithoutAPrintServerTheAnswerIsAnEmptyArray) {
  // A print server address where none listens.
  const auto nowhere = std::filesystem::temp_directory_path() / "lumivane-no-cupsd" / "cups.sock";
  std::optional<std::string> old;
  if (const char* value = std::getenv("CUPS_SERVER")) old = value;
  ::setenv("CUPS_SERVER", nowhere.c_str(), 1);

  std::promise<std::pair<bool, std::string>> answered;
  auto answer = answered.get_future();
  runtime::spawn_detached(list_printers(shell::Reply([&answered](bool ok, std::string body) {
    answered.set_value({ok, std::move(body)});
  })));
  EXPECT_EQ(answer.get(), std::make_pair(true, std::string("[]")));

  if (old) {
    ::setenv("CUPS_SERVER", old->c_str(), 1);
  } else {
    ::unsetenv("CUPS_SERVER");
  }
}

TEST(PrintListPrinters, QueriesThatWaitOnASilentServiceHoldNoRuntimeWorker) {
  const testing::SilentServer server;
  ASSERT_FALSE(server.path().empty());
  std::optional<std::string> old;
  if (const char* value = std::getenv("CUPS_SERVER")) old = value;
  ::setenv("CUPS_SERVER", server.path().c_str(), 1);
  const auto limits = os::print_limits();
  auto shorter = limits;
  shorter.printer_request = std::chrono::milliseconds(700);
  os::set_print_limits(shorter);

  // More queries than the runtime has workers.
  const std::size_t count = 2 * std::thread::hardware_concurrency() + 4;
  std::vector<std::promise<std::pair<bool, std::string>>> answered(count);
  std::vector<std::future<std::pair<bool, std::string>>> answers;
  for (auto& promise : answered) {
    answers.push_back(promise.get_future());
    runtime::spawn_detached(list_printers(shell::Reply([&promise](bool ok, std::string body) {
      promise.set_value({ok, std::move(body)});
    })));
  }
  // The runtime still runs a task at once while they all wait.
  std::promise<void> ran;
  auto ran_future = ran.get_future();
  runtime::spawn_detached([](std::promise<void>& done) -> runtime::Task<void> {
    done.set_value();
    co_return;
  }(ran));
  EXPECT_EQ(ran_future.wait_for(std::chrono::milliseconds(500)), std::future_status::ready);
  EXPECT_NE(answers.front().wait_for(std::chrono::milliseconds(0)), std::future_status::ready);

  // Each query is answered with the limit's text, the ones that waited for a
  // thread too.
  for (auto& answer : answers) {
    EXPECT_EQ(answer.get(),
              std::make_pair(false, std::string("the print service did not answer within 700 ms")));
  }

  os::set_print_limits(limits);
  if (old) {
    ::setenv("CUPS_SERVER", old->c_str(), 1);
  } else {
    ::unsetenv("CUPS_SERVER");
  }
}

}  // namespace
}  // namespace lumivane::printing
