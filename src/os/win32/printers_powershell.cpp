// The installed printers on Windows, from Windows PowerShell's CIM query. Its
// standard output is read by the shared printer-query reader; the exit status
// and standard error are not looked at, so a PowerShell that fails without
// output lists no printers.

#include "os/printers.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <utility>

#include "os/win32/child_process.hpp"
#include "printing/printer_query_output.hpp"

namespace lumivane::os {

namespace {

constexpr char kPrinterQueryScript[] =
    "Get-CimInstance Win32_Printer | Select-Object Name,Default | ConvertTo-Json -Compress";
static_assert(sizeof(kPrinterQueryScript) - 1 == 85);

}  // namespace

Result<std::vector<PrinterDestination>> list_printer_destinations() {
  const std::array<std::string, 4> arguments{"-NoProfile", "-NonInteractive", "-Command",
                                             kPrinterQueryScript};
  // CREATE_NO_WINDOW: this GUI program must not flash a console window.
  Result<win32::ChildOutput> child =
      win32::run_child_process("powershell", arguments, win32::kCreateNoWindow);
  if (!child) return child.take_error();

  Result<std::vector<PrinterInfo>> printers =
      printers_from_query_output(std::as_bytes(std::span(child->standard_output)));
  if (!printers) return printers.take_error();
  std::vector<PrinterDestination> destinations;
  destinations.reserve(printers->size());
  for (PrinterInfo& printer : *printers) {
    destinations.push_back({std::move(printer.name), printer.is_default});
  }
  return destinations;
}

Result<std::string> default_printer_name() {
  Result<std::vector<PrinterDestination>> destinations = list_printer_destinations();
  if (!destinations) return destinations.take_error();
  for (PrinterDestination& destination : *destinations) {
    if (destination.is_default) return std::move(destination.name);
  }
  return make_error("no default printer");
}

}  // namespace lumivane::os
