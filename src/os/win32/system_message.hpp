#pragma once
// The system's message text for an error number or an HRESULT
// (FormatMessageW), in UTF-8, with the trailing line break the system appends
// removed. The final full stop is part of the system's wording and stays:
// "File not found." on Wine, "The system cannot find the file specified." on
// Windows. Empty when the system has no text for the code.

#include <cstdint>
#include <string>

namespace lumivane::os::win32 {

std::string system_message(std::uint32_t code);

}  // namespace lumivane::os::win32
