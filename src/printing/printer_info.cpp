/*
 * Reads printer query records into printer entries, and writes a list of entries as the compact
 * JSON reply.
 */
#include "printing/printer_info.hpp"

#include <nlohmann/json.hpp>

#include "base/json_string.hpp"

namespace lumivane::printing {

std::optional<os::PrinterDestination> printer_info_from_value(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto name = value.find("Name");
  if (name == value.end() || !name->is_string()) return std::nullopt;
  const auto is_default = value.find("Default");
  // A missing, non-boolean or false "Default" all give false: {"Name":"A","Default":"yes"} is a
  // non-default printer named A.
  return os::PrinterDestination{
      name->get<std::string>(),
      is_default != value.end() && is_default->is_boolean() && is_default->get<bool>(),
  };
}

std::string printers_to_json(const std::vector<os::PrinterDestination>& printers) {
  std::string out = "[";
  for (const os::PrinterDestination& printer : printers) {
    // Before the first entry `out` holds only "[", so every entry but the first gets a leading
    // comma, and an empty list gives "[]".
    if (out.size() > 1) out += ',';
    out += "{\"name\":";
    append_json_string(out, printer.name);
    out += ",\"default\":";
    out += printer.is_default ? "true" : "false";
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace lumivane::printing
