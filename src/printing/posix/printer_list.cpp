#include "printing/printer_list.hpp"

#include <utility>
#include <vector>

#include "os/printers.hpp"
#include "printing/printer_info.hpp"

namespace lumivane::printing {

// The CUPS destinations of the configured print server.
Result<std::string> list_printers_reply_json(const os::RequestDeadline& deadline) {
  auto destinations = os::list_printer_destinations(deadline);
  if (!destinations) return destinations.take_error();
  std::vector<PrinterInfo> printers;
  printers.reserve(destinations->size());
  for (os::PrinterDestination& destination : *destinations) {
    printers.push_back({std::move(destination.name), destination.is_default});
  }
  return printers_to_json(printers);
}

}  // namespace lumivane::printing
