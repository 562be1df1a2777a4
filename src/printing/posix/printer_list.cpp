#include "printing/printer_list.hpp"

#include "os/printers.hpp"
#include "printing/printer_info.hpp"

namespace lumivane::printing {

// The CUPS destinations of the configured print server.
Result<std::string> list_printers_reply_json(const os::RequestDeadline& deadline) {
  LUMIVANE_TRY(printers, os::list_printer_destinations(deadline));
  return printers_to_json(printers);
}

}  // namespace lumivane::printing
