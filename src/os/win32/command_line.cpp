/*
 * Builds a child's command line: the program name, quoted only when it holds a blank or tab, then
 * each argument after one blank, quoted and escaped by append_quoted when needed. A NUL anywhere,
 * or a double quote in the program name, fails instead.
 */
#include "os/win32/command_line.hpp"

namespace lumivane::os::win32 {

namespace {

void append_quoted(std::string& out, std::string_view argument) {
  // Bare only when non-empty and free of blanks, tabs, line breaks and quotes; an empty argument
  // becomes "" so it still counts as one argument.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    out += argument;
    return;
  }
  out += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a double quote follows them.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // The closing quote follows: double the trailing backslashes.
  out.append(backslashes * 2, '\\');
  out += '"';
}

}  // namespace

Result<std::string> command_line(std::string_view program, std::span<const std::string> arguments) {
  if (program.empty()) return make_error("empty program name");
  if (program.find('"') != std::string_view::npos) {
    return make_error("program name contains a double quote");
  }
  if (program.find('\0') != std::string_view::npos) {
    return make_error("program name contains a NUL character");
  }
  Result<std::string> tail = command_line_arguments(arguments);
  if (!tail) return tail.take_error();
  std::string out;
  const bool quote = program.find_first_of(" \t") != std::string_view::npos;
  if (quote) out += '"';
  out += program;
  if (quote) out += '"';
  // With no arguments the line is the program alone, with no trailing blank.
  if (!arguments.empty()) out += ' ' + *tail;
  return out;
}

Result<std::string> command_line_arguments(std::span<const std::string> arguments) {
  std::string out;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i].find('\0') != std::string::npos) {
      return make_error("argument contains a NUL character");
    }
    if (i > 0) out += ' ';
    append_quoted(out, arguments[i]);
  }
  return out;
}

}  // namespace lumivane::os::win32
