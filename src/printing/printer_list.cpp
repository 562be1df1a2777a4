/*
 * Produces the list_printers reply from the platform's printer source. On Windows it parses the
 * printer query's output; elsewhere it reads the print service's destinations within `deadline`.
 * Either way printers_to_json writes the result.
 */
#include "printing/printer_list.hpp"

#include <span>
#include <utility>
#include <vector>

#include "printing/printer_info.hpp"

#ifdef _WIN32
#include "os/win32/printer_query.hpp"
#include "printing/printer_query_output.hpp"
#else
#include "os/printers.hpp"
#endif

namespace lumivane {

// Only the non-Windows branch reads `deadline`, which is why it is marked maybe_unused.
Result<std::string> list_printers_reply_json([[maybe_unused]] const os::RequestDeadline& deadline) {
#ifdef _WIN32
  // Windows PowerShell lists the printers as JSON on its standard output.
  auto output = os::run_printer_query();
  // A failing query, or output that cannot be parsed, ends the call with its error text before any
  // JSON is written.
  if (!output) return output.take_error();
  auto printers = printers_from_query_output(std::as_bytes(std::span(*output)));
  if (!printers) return printers.take_error();
  return printers_to_json(*printers);
#else
  auto destinations = os::list_printer_destinations(deadline);
  if (!destinations) return destinations.take_error();
  std::vector<PrinterInfo> printers;
  printers.reserve(destinations->size());
  for (os::PrinterDestination& destination : *destinations) {
    // The names are moved out, since `destinations` is not read again.
    printers.push_back({std::move(destination.name), destination.is_default});
  }
  return printers_to_json(printers);
#endif
}

}  // namespace lumivane
