#pragma once
// The reply of the list_printers command: the installed printers as a JSON
// array of {"name","default"} entries, in the print service's order.

#include <string>

#include "base/result.hpp"

namespace lumivane {

// Asks the system's print service (it may block until the service answers)
// and gives the reply body, or the error text the call is rejected with.
Result<std::string> list_printers_reply_json();

}  // namespace lumivane
