#pragma once
// The command line of a child process, written so that the Microsoft C
// runtime's argument parser (and CommandLineToArgvW) gives the child back
// exactly `program` and `arguments`.

#include <span>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace lumivane::os::win32 {

// The program name is the first word; it is quoted when it holds a blank and
// cannot hold a double quote (its parser knows no escapes). An argument is
// left as it is unless it is empty or holds a blank, tab, line feed, vertical
// tab or double quote; then it is put in double quotes, each double quote in
// it is preceded by a backslash, and backslashes are doubled where they
// precede a double quote. No text may hold a NUL character.
Result<std::string> command_line(std::string_view program, std::span<const std::string> arguments);

// The arguments alone, written as above and separated by one blank: what
// follows the program on its command line (ShellExecuteExW's parameters).
Result<std::string> command_line_arguments(std::span<const std::string> arguments);

}  // namespace lumivane::os::win32
