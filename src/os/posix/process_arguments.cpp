/*
 * Reads the process's own command line from /proc/self/cmdline and splits it at NUL bytes, so
 * "app\0-v\0\0x\0" gives "-v", "" and "x"; an unreadable file gives no arguments.
 */
#include "os/process_arguments.hpp"

#include <fstream>
#include <iterator>

namespace lumivane::os {

std::vector<std::string> process_arguments() {
  // /proc/self/cmdline: every argument followed by a NUL byte.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  if (!in) return {};
  const std::string text(std::istreambuf_iterator<char>(in), {});
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    arguments.emplace_back(text, start, end - start);
    start = end + 1;
  }
  // The first entry is the program itself.
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

}  // namespace lumivane::os
