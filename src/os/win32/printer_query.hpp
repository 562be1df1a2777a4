#pragma once
// Windows PowerShell's query of the installed printers.

#include <string>

#include "base/result.hpp"

namespace lumivane::os {

// Runs the query without a console window ("powershell" is never taken from
// the current folder) and returns its standard output; the exit status and
// standard error are not looked at. Fails with the operating-system error's
// text when PowerShell cannot be started or waited for.
Result<std::string> run_printer_query();

}  // namespace lumivane::os
