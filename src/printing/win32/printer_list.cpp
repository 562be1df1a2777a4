#include "printing/printer_list.hpp"

#include <span>

#include "os/win32/printer_query.hpp"
#include "printing/printer_info.hpp"
#include "printing/printer_query_output.hpp"

namespace lumivane::printing {

// Windows PowerShell lists the printers as JSON on its standard output. The
// query has no time limit of its own: `deadline` is not applied here.
Result<std::string> list_printers_reply_json(const os::RequestDeadline&) {
  auto output = os::run_printer_query();
  if (!output) return output.take_error();
  auto printers = printers_from_query_output(std::as_bytes(std::span(*output)));
  if (!printers) return printers.take_error();
  return printers_to_json(*printers);
}

}  // namespace lumivane::printing
