// The list_printers command answers its page call with the printer list's
// JSON text.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "printing/list_printers_command.hpp"
#include "runtime/runtime.hpp"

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

}  // namespace
}  // namespace lumivane::printing
