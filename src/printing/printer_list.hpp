#pragma once
// The reply of the list_printers command: the installed printers as a JSON
// array of {"name","default"} entries, in the print service's order.

#include <string>

#include "base/result.hpp"
#include "os/print_limits.hpp"

namespace lumivane::printing {

// Asks the system's print service and gives the reply body, or the error text
// the call is rejected with. It blocks until the service has answered (on
// Linux at most until `deadline`): run it on the blocking threads.
Result<std::string> list_printers_reply_json(const os::RequestDeadline& deadline);
// The same within the program's own request limit, counted from now.
inline Result<std::string> list_printers_reply_json() {
  return list_printers_reply_json(os::RequestDeadline::from_now(os::PrintLimits{}.printer_request));
}

}  // namespace lumivane::printing
