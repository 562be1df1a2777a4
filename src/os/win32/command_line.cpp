#include "os/win32/command_line.hpp"

namespace lumivane::os::win32 {

namespace {

void append_quoted(std::string& out, std::string_view argument) {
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
  std::string out;
  const bool quote = program.find_first_of(" \t") != std::string_view::npos;
  if (quote) out += '"';
  out += program;
  if (quote) out += '"';
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) {
      return make_error("argument contains a NUL character");
    }
    out += ' ';
    append_quoted(out, argument);
  }
  return out;
}

}  // namespace lumivane::os::win32
