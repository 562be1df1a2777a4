// Operating-system error texts on Windows: the system's message for the error
// number (see system_message.hpp for what is trimmed), then " (os error <n>)".

#include "os/error_text.hpp"

#include <windows.h>

#include "os/win32/system_message.hpp"

namespace lumivane::os {

std::string os_error_text(int code) {
  std::string message = win32::system_message(static_cast<std::uint32_t>(code));
  if (message.empty()) message = "Unknown error " + std::to_string(code);
  return message + " (os error " + std::to_string(code) + ")";
}

std::string last_os_error_text() {
  return os_error_text(static_cast<int>(GetLastError()));
}

}  // namespace lumivane::os
