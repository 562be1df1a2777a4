// The child-process runner: command lines, pipes, exit status, errors and
// creation flags, with the fake powershell.exe as the child.

#include <windows.h>

#include <string>
#include <vector>

#include "os/error_text.hpp"
#include "os/win32/child_process.hpp"
#include "os/win32/command_line.hpp"
#include "os/win32/wide_text.hpp"
#include "support/test_environment.hpp"
#include "test_harness.hpp"
#include "test_support.hpp"

namespace lumivane::wintest {

namespace {

// What the fake powershell.exe met when a program without a console (as the
// windowed product) started it with `flags`.
std::string record_of_run_without_console(std::string_view flags) {
  ScratchDir dir;
  const auto record = dir.path() / "record.txt";
  ScopedEnvironmentVariable recording("LUMIVANE_FAKE_PS_RECORD", utf8(record));
  auto run = run_program(utf8(test_program_path()),
                         {"--without-console", "powershell", std::string(flags)});
  check(run && run->exit_code == 0, "the child run succeeds", __FILE__, __LINE__,
        run ? run->standard_output + run->standard_error : run.error().text);
  return read_file(record);
}

}  // namespace

WIN_TEST(command_line_arguments_come_back_unchanged) {
  const std::vector<std::string> arguments = {
      "plain",
      "",
      "two words",
      "tab\there",
      "quote\"inside",
      "\"quoted\"",
      "back\\slash",
      "trailing\\",
      "trailing two\\\\",
      "\\\"",
      "a\\\\\"b",
      "S\xC3\xA3o Paulo \xE2\x82\xAC",
      "-Command",
      "Get-CimInstance Win32_Printer | Select-Object Name,Default"};
  Result<std::string> line = os::win32::command_line("C:\\Program Files\\x\\prog.exe", arguments);
  if (!EXPECT_TRUE(line.ok())) return;
  std::vector<std::string> expected = {"C:\\Program Files\\x\\prog.exe"};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  const std::vector<std::string> parsed = parse_command_line(*line);
  EXPECT_EQ(parsed.size(), expected.size());
  for (std::size_t i = 0; i < parsed.size() && i < expected.size(); ++i) {
    check_equal(parsed[i], expected[i], "argument " + std::to_string(i), __FILE__, __LINE__);
  }
  EXPECT_EQ(*os::win32::command_line("powershell", std::vector<std::string>{"-NoProfile"}),
            std::string("powershell -NoProfile"));
}

WIN_TEST(command_line_refuses_what_it_cannot_write) {
  const std::vector<std::string> none;
  EXPECT_EQ(os::win32::command_line("a\"b", none).error().text,
            std::string("program name contains a double quote"));
  EXPECT_EQ(os::win32::command_line("", none).error().text, std::string("empty program name"));
  const std::vector<std::string> with_nul = {std::string("a\0b", 3)};
  EXPECT_EQ(os::win32::command_line("prog", with_nul).error().text,
            std::string("argument contains a NUL character"));
}

WIN_TEST(child_output_exit_status_and_standard_error_are_captured) {
  ScratchDir dir;
  write_file(dir.path() / "out.bin", std::string("out\0put\r\n", 9));
  ScopedEnvironmentVariable out("LUMIVANE_FAKE_PS_STDOUT", utf8(dir.path() / "out.bin"));
  ScopedEnvironmentVariable err("LUMIVANE_FAKE_PS_STDERR", "problem\r\n");
  ScopedEnvironmentVariable status("LUMIVANE_FAKE_PS_EXIT", "3");
  auto run = run_program("powershell", {});
  if (!EXPECT_TRUE(run.ok())) return;
  EXPECT_EQ(run->exit_code, 3u);
  EXPECT_EQ(run->standard_output, std::string("out\0put\r\n", 9));
  EXPECT_EQ(run->standard_error, std::string("problem\r\n"));
}

WIN_TEST(child_filling_both_pipes_is_drained_while_it_runs) {
  // 1 MiB to standard error before anything to standard output: a reader
  // that took the pipes one after the other would wait for ever.
  ScopedEnvironmentVariable flood("LUMIVANE_FAKE_PS_FLOOD", "1048576");
  auto run = run_program("powershell", {});
  if (!EXPECT_TRUE(run.ok())) return;
  EXPECT_EQ(run->standard_error.size(), 1048576u);
  EXPECT_EQ(run->standard_output.size(), 1048576u);
  EXPECT_EQ(run->exit_code, 0u);
}

WIN_TEST(program_that_cannot_be_found_gives_the_os_error_text) {
  auto run = run_program("lumivane-no-such-program", {"x"});
  if (!EXPECT_TRUE(!run.ok())) return;
  EXPECT_EQ(run.error().text, os::os_error_text(2));
  if (testing::running_under_wine()) {
    EXPECT_EQ(run.error().text, std::string("File not found. (os error 2)"));
  }
}

WIN_TEST(no_console_window_with_create_no_window) {
  EXPECT_EQ(record_of_run_without_console("0x08000000"),
            std::string("console-window=none\nstdin=eof\n"));
  // The flag is what makes the difference: without it, the console program
  // started by a program that has no console gets a console window.
  EXPECT_EQ(record_of_run_without_console("0"), std::string("console-window=present\nstdin=eof\n"));
}

}  // namespace lumivane::wintest
