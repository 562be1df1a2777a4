#pragma once
// The printer list a page receives, entry by entry: a printer's name and
// whether it is the system's default printer (os::PrinterDestination), read
// from a record of the Windows printer query and written as the reply.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "os/printers.hpp"

namespace lumivane::printing {

// The entry for one record of the printer query: an object whose "Name" is a
// string gives that name, and "default" is its "Default" when that is a boolean,
// otherwise false. Any other value gives nothing and is left out of the list.
std::optional<os::PrinterDestination> printer_info_from_value(const nlohmann::json& value);

// The reply body of list_printers: a compact JSON array of
// {"name":<name>,"default":<true|false>} objects, in order.
std::string printers_to_json(const std::vector<os::PrinterDestination>& printers);

}  // namespace lumivane::printing
