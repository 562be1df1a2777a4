// The Windows test program. Without arguments it runs every test. The tests
// start the program itself again in one of its child modes:
//   --invoke-key               prints a fresh invoke key
//   --process-arguments ...    prints the arguments it was started with, as
//                              it reads them from the system, each followed
//                              by a NUL
//   --fatal-exit <text>        ends through the fatal exit with that message
//   --without-console <what>   detaches from its console first, as the
//                              windowed product has none, then runs
//                              "printer-query" (prints the list_printers reply)
//                              or "powershell <flags>" (a bare child run)

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "os/fatal_exit.hpp"
#include "os/process_arguments.hpp"
#include "os/win32/child_process.hpp"
#include "os/win32/wide_text.hpp"
#include "printing/printer_list.hpp"
#include "shell/invoke_key.hpp"
#include "test_harness.hpp"
#include "test_support.hpp"

namespace {

int run_without_console(const std::string& what, const wchar_t* flags) {
  FreeConsole();
  if (what == "printer-query") {
    const auto reply = lumivane::printing::list_printers_reply_json();
    std::printf("%s", reply ? reply->c_str() : reply.error().text.c_str());
    return reply ? 0 : 1;
  }
  if (what == "powershell" && flags != nullptr) {
    const std::vector<std::string> none;
    const auto run = lumivane::os::win32::run_child_process(
        "powershell", none, static_cast<std::uint32_t>(std::wcstoul(flags, nullptr, 0)));
    return run ? 0 : 1;
  }
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using lumivane::os::win32::to_utf8;
  // The fake powershell.exe is found on the PATH, in this program's children too.
  lumivane::wintest::put_fake_path_dir_first_on_path();
  const std::string mode = argc > 1 ? to_utf8(argv[1]) : std::string();
  if (mode == "--invoke-key") {
    std::printf("%s", lumivane::shell::make_invoke_key().c_str());
    return 0;
  }
  if (mode == "--process-arguments") {
    // Binary: the arguments' bytes exactly, no line-end translation.
    _setmode(_fileno(stdout), _O_BINARY);
    for (const std::string& argument : lumivane::os::process_arguments()) {
      std::fwrite(argument.c_str(), 1, argument.size() + 1, stdout);
    }
    return 0;
  }
  if (mode == "--fatal-exit" && argc > 2) lumivane::os::fatal_exit(to_utf8(argv[2]));
  if (mode == "--without-console" && argc > 2) {
    return run_without_console(to_utf8(argv[2]), argc > 3 ? argv[3] : nullptr);
  }
  if (!mode.empty()) {
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
  }
  return lumivane::wintest::run_all_tests();
}
