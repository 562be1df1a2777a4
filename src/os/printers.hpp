#pragma once
// The printers installed on this machine, as the system's print service lists
// them (on Linux the CUPS destinations of the configured server).

#include <string>
#include <vector>

#include "base/result.hpp"
#include "os/print_limits.hpp"

namespace lumivane::os {

struct PrinterDestination {
  std::string name;
  bool is_default = false;

  bool operator==(const PrinterDestination&) const = default;
};

// Both calls block until the print service has answered, or until `deadline`:
// run them on the blocking threads (runtime/blocking.hpp), never on the main
// thread or a runtime worker.

// Every print queue in the print service's order, with the default marked (at
// most one). A print service that is not running has no printers: an empty
// list. A service that does not answer by the deadline gives "the print
// service did not answer within <limit>"; its other failures give its own
// error text.
Result<std::vector<PrinterDestination>> list_printer_destinations(const RequestDeadline& deadline);

// The name of the default printer; an error when there is none.
Result<std::string> default_printer_name(const RequestDeadline& deadline);

}  // namespace lumivane::os
