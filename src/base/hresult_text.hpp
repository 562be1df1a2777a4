#pragma once
// The text of a failed COM-style call (an HRESULT), as commands hand it to
// pages: "<description> (0xXXXXXXXX)", the code as "0x" and eight upper-case
// hexadecimal digits, or the code alone in that form when there is no
// description. The print steps of every window shell and the Win32 layer's
// COM calls both give their failures in this form.

#include <cstdint>
#include <string>
#include <string_view>

namespace lumivane {

std::string hresult_text(std::uint32_t code, std::string_view description);

}  // namespace lumivane
