#include "os/process_arguments.hpp"

#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <memory>

#include "os/win32/wide_text.hpp"

namespace lumivane::os {
namespace {

struct LocalFreeDeleter {
  void operator()(LPWSTR* words) const { LocalFree(words); }
};

}  // namespace

std::vector<std::string> process_arguments() {
  // The system's own reading of the command line, the one the C runtime's
  // parser follows too; its first word is the program.
  int count = 0;
  const std::unique_ptr<LPWSTR, LocalFreeDeleter> words(
      CommandLineToArgvW(GetCommandLineW(), &count));
  if (!words) return {};
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win32::to_utf8(words.get()[i]));
  return arguments;
}

}  // namespace lumivane::os
