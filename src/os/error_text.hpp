#pragma once
// Texts of operating-system errors as commands hand them to pages:
// "<system message> (os error <n>)".

#include <string>

namespace lumivane::os {

std::string os_error_text(int code);
// The text of the calling thread's last error (errno, or GetLastError on Windows).
std::string last_os_error_text();

}  // namespace lumivane::os
