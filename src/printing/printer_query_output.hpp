#pragma once
// The printer list from the Windows printer query's standard output: the
// PowerShell pipeline prints one JSON object for one printer, an array for
// several, and nothing for none.

#include <cstddef>
#include <span>
#include <vector>

#include "base/result.hpp"
#include "printing/printer_info.hpp"

namespace lumivane::printing {

// Decodes the bytes as UTF-8 (each invalid sequence becomes U+FFFD), trims
// Unicode white space at both ends, and reads what is left as exactly one JSON
// value: nothing left is no printers; an array's elements, or else the value
// itself, are the records, each kept when printer_info_from_value accepts it.
// Text that is not one JSON value gives the JSON reader's error text.
Result<std::vector<os::PrinterDestination>> printers_from_query_output(
    std::span<const std::byte> stdout_bytes);

}  // namespace lumivane::printing
