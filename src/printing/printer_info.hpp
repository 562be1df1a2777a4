#pragma once
// One entry of the printer list a page receives: a printer's name and whether
// it is the system's default printer.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace lumivane::printing {

struct PrinterInfo {
  std::string name;
  bool is_default = false;

  bool operator==(const PrinterInfo&) const = default;
};

// The entry for one record of the printer query: an object whose "Name" is a
// string gives that name, and "default" is its "Default" when that is a boolean,
// otherwise false. Any other value gives nothing and is left out of the list.
std::optional<PrinterInfo> printer_info_from_value(const nlohmann::json& value);

// The reply body of list_printers: a compact JSON array of
// {"name":<name>,"default":<true|false>} objects, in order.
std::string printers_to_json(const std::vector<PrinterInfo>& printers);

}  // namespace lumivane::printing
