// The program's own arguments as the system gives them (the command line read
// back with the system's parser), without the program's path. The test
// program starts itself with a table of arguments and prints what it read.

#include "os/process_arguments.hpp"

#include <string>
#include <vector>

#include "os/win32/child_process.hpp"
#include "test_harness.hpp"
#include "test_support.hpp"

namespace lumivane::wintest {
namespace {

// What the child printed: each argument followed by a NUL.
std::vector<std::string> split_at_nul(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  for (std::size_t end = text.find('\0'); end != std::string::npos; end = text.find('\0', start)) {
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

WIN_TEST(a_program_started_without_arguments_has_none) {
  EXPECT_EQ(os::process_arguments().size(), std::size_t{0});
}

WIN_TEST(the_programs_arguments_are_read_back_as_they_were_given) {
  const std::vector<std::string> arguments = {
      "--process-arguments",
      "plain",
      "two words",
      "",
      "quote\"inside",
      "trailing backslash\\",
      "C:\\Program Files\\Lumivane\\",
      "\\\\server\\share\\a b",
      "\"quoted\"",
      "tab\there",
      "Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x96\xA8",
      "--lang=fr",
  };
  const auto run = os::win32::run_child_process(utf8(test_program_path()), arguments,
                                                os::win32::kCreateNoWindow);
  if (!check(run.ok(), "the child ran", __FILE__, __LINE__, run ? "" : run.error().text)) return;
  EXPECT_EQ(run->exit_code, std::uint32_t{0});
  EXPECT_EQ(joined(split_at_nul(run->standard_output)), joined(arguments));
}

}  // namespace lumivane::wintest
