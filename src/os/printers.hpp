#pragma once
// The printers installed on this machine, as the system's print service lists
// them (on Linux the CUPS destinations of the configured server).

#include <string>
#include <vector>

#include "base/result.hpp"

namespace lumivane::os {

struct PrinterDestination {
  std::string name;
  bool is_default = false;

  bool operator==(const PrinterDestination&) const = default;
};

// Every print queue in the print service's order, with the default marked (at
// most one). A print service that is not running has no printers: an empty
// list. Other failures of the service give its error text.
Result<std::vector<PrinterDestination>> list_printer_destinations();

// The name of the default printer; an error when there is none.
Result<std::string> default_printer_name();

}  // namespace lumivane::os
