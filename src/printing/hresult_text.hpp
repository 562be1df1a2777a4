#pragma once
// The text a failed step of the print service gives the page:
// "<description> (0xXXXXXXXX)", the code as "0x" and eight upper-case
// hexadecimal digits, or the code alone in that form when the step left no
// description.

#include <string>

#include "shell/print_steps.hpp"

namespace lumivane::printing {

std::string hresult_text(const shell::HResult& result);

}  // namespace lumivane::printing
