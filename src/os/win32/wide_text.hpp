#pragma once
// Conversions between the program's UTF-8 texts and the UTF-16 texts of the
// Win32 API. Both are lossy in the usual way: an invalid UTF-8 sequence or an
// unpaired surrogate becomes U+FFFD.

#include <string>
#include <string_view>

namespace lumivane::os::win32 {

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view utf16);

}  // namespace lumivane::os::win32
