/*
 * Runs Windows PowerShell with a fixed CIM query for printer names and default flags and returns
 * its raw JSON standard output.
 */
#include "os/win32/printer_query.hpp"

#include <array>
#include <string>

#include "os/win32/child_process.hpp"

namespace lumivane::os {
namespace {

constexpr char kPrinterQueryScript[] =
    "Get-CimInstance Win32_Printer | Select-Object Name,Default | ConvertTo-Json -Compress";
// Pins the script's length, so any edit to its text must update this count too.
static_assert(sizeof(kPrinterQueryScript) - 1 == 85);

}  // namespace

Result<std::string> run_printer_query() {
  const std::array<std::string, 4> arguments{"-NoProfile", "-NonInteractive", "-Command",
                                             kPrinterQueryScript};
  // CREATE_NO_WINDOW: this GUI program must not flash a console window.
  auto child = win32::run_child_process("powershell", arguments, win32::kCreateNoWindow);
  // Only a failure to start or wait fails; a nonzero exit still returns whatever output there was.
  if (!child) return child.take_error();
  return std::move(child->standard_output);
}

}  // namespace lumivane::os
